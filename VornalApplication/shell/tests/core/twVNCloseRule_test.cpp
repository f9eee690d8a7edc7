#include "document/testing/DocumentFixture.h"

#include "twVNCloseRule.h"

#include <vector>

using platform::Answer;

namespace {

constexpr char RunningQuestion[] = "The simulation is currently running, close application anyway?";

// The frame's close handling on a document that plays on the test library: the user's close
// arrives at a chosen pump of the event handler's loop, and the document's own repeat of the close
// goes through the same rule.
class CloseRuleTest : public DocumentFixture {
protected:
    CloseRuleTest() {
        library.operations = {{0, 0.0f, 40.0f}};
        library.steps = 8;
        AddProcess(0);
        library.workpieces[0] = {{true, {}}};
        host.onClose = [this] { repeated.push_back(DecideClose(doc, true)); };
    }
    // The user closes the window at the pump with that number (from 1).
    void CloseAtPump(int pump, bool canVeto = true) {
        host.onPump = [this, pump, canVeto] {
            if (++pumps == pump)
                user.push_back(DecideClose(doc, canVeto));
        };
    }
    std::size_t Questions() const {
        std::size_t count = 0;
        for (const std::string& text : Shown())
            count += text == RunningQuestion;
        return count;
    }

    int pumps = 0;
    std::vector<twVNCloseAction> user;
    std::vector<twVNCloseAction> repeated;
};

TEST_F(CloseRuleTest, IdleClosesWithoutAQuestion) {
    EXPECT_EQ(DecideClose(doc, true), twVNCloseAction::Close);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CloseRuleTest, NoDuringPlayKeepsItRunningToTheEnd) {
    Answers({Answer::No});
    CloseAtPump(2);
    doc.OnSimulationPlay();
    EXPECT_EQ(user, std::vector{twVNCloseAction::Stay});
    EXPECT_EQ(Questions(), 1u);
    EXPECT_FLOAT_EQ(library.time, 40.0f);
    EXPECT_TRUE(repeated.empty());
}

TEST_F(CloseRuleTest, YesDuringPlayStopsAtTheNextEventAndClosesAfterTheCallReturned) {
    Answers({Answer::Yes});
    CloseAtPump(2);
    doc.OnSimulationPlay();
    EXPECT_EQ(user, std::vector{twVNCloseAction::Stay});
    EXPECT_LT(library.eventsRaised.size(), 8u);
    EXPECT_LT(library.time, 40.0f);
    // Repeated once, by the document, after Play had returned, and then nothing is asked again.
    EXPECT_EQ(repeated, std::vector{twVNCloseAction::Close});
    EXPECT_EQ(Questions(), 1u);
    EXPECT_FALSE(doc.HasRunningCall());
}

TEST_F(CloseRuleTest, DuringAnImportItWaitsWithoutAQuestion) {
    {
        CVornalApplicationDoc::RunningCall import(doc);
        CloseAtPump(1);
        doc.PumpMessages();
        EXPECT_EQ(user, std::vector{twVNCloseAction::Stay});
        EXPECT_TRUE(repeated.empty());
    }
    EXPECT_EQ(repeated, std::vector{twVNCloseAction::Close});
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CloseRuleTest, ASessionEndDuringPlayHidesTheWindowUntilTheCallReturned) {
    Answers({Answer::Yes});
    CloseAtPump(1, false);
    doc.OnSimulationPlay();
    EXPECT_EQ(user, std::vector{twVNCloseAction::Hide});
    EXPECT_EQ(repeated, std::vector{twVNCloseAction::Close});
}

TEST_F(CloseRuleTest, OkInAReportDuringPlayClosesWithoutTheRunningQuestion) {
    Answers({Answer::Ok});
    host.onPump = [this] {
        if (++pumps == 2)
            throw misc::twException(1, L"pump failed");
    };
    doc.OnSimulationPlay();
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("Exception in Vornal:", 0), 0u) << Shown()[0];
    EXPECT_EQ(repeated, std::vector{twVNCloseAction::Close});
    EXPECT_EQ(Questions(), 0u);
}

} // namespace
