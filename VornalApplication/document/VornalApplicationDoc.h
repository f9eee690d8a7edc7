#pragma once

#include "document/Properties.h"

// The application's single document. It lives as long as the application, so its settings outlive
// every New and Open.
class CVornalApplicationDoc {
public:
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
};
