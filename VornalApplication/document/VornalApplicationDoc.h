#pragma once

#include "document/Properties.h"
#include "twVornalInterface/vnTypes.h"

#include <map>
#include <vector>

// The application's single document. It lives as long as the application, so its settings outlive
// every New and Open.
class CVornalApplicationDoc {
public:
    // One settings bag per process, kept in the order of the process numbers.
    class ProcessProperties {
    public:
        // Ascending.
        std::vector<Vornal::vnProcessID> GetIDs() const;
        // The process's own bag; throws misc::twException when the process has none.
        Properties& Get(const Vornal::vnProcessID& process);
        const Properties& Get(const Vornal::vnProcessID& process) const;
        // A process that already has a bag keeps it; the new one is dropped.
        void Set(const Vornal::vnProcessID& process, Properties bag);
        bool Has(const Vornal::vnProcessID& process) const;
        // Throws misc::twException when the process has no bag.
        void Remove(const Vornal::vnProcessID& process);

    private:
        struct ProcessLess {
            bool operator()(const Vornal::vnProcessID& a, const Vornal::vnProcessID& b) const {
                return a.IsLess(b);
            }
        };

        std::map<Vornal::vnProcessID, Properties, ProcessLess> bags_;
    };

    CVornalApplicationDoc() = default;
    CVornalApplicationDoc(const CVornalApplicationDoc&) = delete;
    CVornalApplicationDoc& operator=(const CVornalApplicationDoc&) = delete;

    // Defaults of the document settings. Each entry replaces what the bag held.
    void SetDefaultProperties();
    void SetDefaultViewProperties();
    void SetSystemInformation();
    // A new bag with the defaults of one process; nothing of the document goes into it.
    static Properties SetDefaultProcessProperties();

    // The bars, the view and the dispatcher read and edit the settings directly.
    Properties m_settings;
    ProcessProperties m_processSettings;
};
