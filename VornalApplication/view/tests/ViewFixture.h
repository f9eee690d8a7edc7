#pragma once

#include "OglTestSurface.h"
#include "RecordingVornal.h"
#include "SceneVornal.h"

#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"
#include "document/testing/RecordingHost.h"
#include "view/VornalApplicationView.h"
#include "view/twGLText.h"

#include "platform/testing/twScriptedUserMessages.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Where the view's camera puts a scene point in its window, under the projection set up last: pixels
// from the lower left, and the depth from 0 at the near plane to 1 at the far one.
inline CVornalApplicationView::Point PointInWindow(CVornalApplicationView& view,
                                                   const CVornalApplicationView::Point& p) {
    const OglViewer& camera = view.GetViewer();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(camera.GetEye().x, camera.GetEye().y, camera.GetEye().z, camera.GetCentre().x,
              camera.GetCentre().y, camera.GetCentre().z, camera.GetUp().x, camera.GetUp().y,
              camera.GetUp().z);
    const CVornalApplicationView::Point window = view.Project(p);
    glPopMatrix();
    return window;
}

// A view with its context on an off-screen window, showing a document whose library is the test's
// scene behind a recorder of the draw calls. The camera looks down onto the plane z = 0 with y up, so
// the scene's workpieces fill the middle of the window; questions are answered from a script.
class ViewFixture : public ::testing::Test {
protected:
    static constexpr int WindowSize = 100;

    ViewFixture() : ViewFixture(WindowSize) {}
    // A square window of the side in pixels.
    explicit ViewFixture(int windowSize) : window(windowSize, windowSize) {
        view.SetDocument(&doc);
        view.OnInitialUpdate();
        view.GetViewer().Place({0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f);
    }
    ~ViewFixture() override { view.OnDestroy(); }

    // A process of the library with the default settings, valid unless asked otherwise.
    void AddProcess(int id, float stockAlpha = 1.0f, bool valid = true) {
        scene.processes.push_back(id);
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(SettingsKeys::IsValid, valid);
        bag.Set(SettingsKeys::StockAlpha, stockAlpha);
        doc.m_processSettings.Set(Vornal::vnProcessID(id), bag);
    }
    Properties& ProcessBag(int id) { return doc.m_processSettings.Get(Vornal::vnProcessID(id)); }
    CVornalApplicationView::Point InWindow(const CVornalApplicationView::Point& p) {
        return PointInWindow(view, p);
    }
    // Every list name GL knows in the view's context, but the font's: what a failure must not leave.
    static std::vector<GLuint> ListsBesideTheFont() {
        std::vector<GLuint> lists;
        const GLuint font = twGLText::GetListBase();
        for (GLuint name = 1; name < font + 500; ++name) {
            if ((name < font || name >= font + 96) && glIsList(name)) {
                lists.push_back(name);
            }
        }
        return lists;
    }
    // The texts of every message and question so far.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& message : messages->Messages()) {
            texts.push_back(message.text);
        }
        return texts;
    }

    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>(
            std::vector<platform::Answer>{platform::Answer::Cancel});
    platform::ScopedUserMessages installed{messages};
    SceneVornal scene;
    RecordingVornal library{scene};
    RecordingHost host;
    CVornalApplicationDoc doc{&host, library};
    OglTestSurface window;
    CVornalApplicationView view{window};
};
