/*
 * Builds the per-test configurator world and drives its main frames. The constructor places the
 * stub game as "velkor" and a solid PNG logo in the install folder. OpenFrame shows each frame and
 * keeps a weak reference to it. ClickButton handles the click synchronously, and FrameClosed reads
 * the newest frame. The destructor destroys any frame still alive, then drains events so deferred
 * deletions finish first.
 */
#include "tests/configurator/configurator_fixture.h"

#include <wx/app.h>
#include <wx/button.h>

#include "tests/support/png_writer.h"

ConfiguratorTest::ConfiguratorTest() {
  install_.CopyProgram(VELKOR_STUB_GAME, "velkor");
  install_.Write("kvx_hd_logo.png", SolidPng(400, 120, 40, 60, 120));
}

ConfiguratorTest::~ConfiguratorTest() {
  // Weak references turn null once a frame is gone, and a frame already closing is skipped, so
  // nothing is destroyed twice.
  for (MainFrame* frame : frames_) {
    if (frame != nullptr && !frame->IsBeingDeleted() &&
        !wxTheApp->IsScheduledForDestruction(frame)) {
      frame->Destroy();
    }
  }
  // Destroy only schedules deletion for idle time, so this drain performs it.
  DrainEvents();
}

MainFrame* ConfiguratorTest::OpenFrame() {
  auto* frame = new MainFrame("Tarnmoor HD Configurator", install_.Str());
  frame->SetMinSize(wxSize(kFrameWidth, kFrameHeight));
  frame->Show();
  frames_.push_back(frame);
  DrainEvents();
  return frame;
}

void ConfiguratorTest::ClickButton(MainFrame* frame, int id) {
  // The id is searched among the frame's children; a missing button fails the test here.
  auto* button = wxWindow::FindWindowById(id, frame);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->HandleWindowEvent(event);
  wxTheApp->ProcessPendingEvents();
}

bool ConfiguratorTest::FrameClosed() const {
  // Needs at least one OpenFrame call first, since back() on an empty vector is undefined.
  MainFrame* frame = frames_.back();
  return frame == nullptr || frame->IsBeingDeleted() ||
         wxTheApp->IsScheduledForDestruction(frame) || !frame->IsShown();
}

void ConfiguratorTest::WriteHomeConfig(const std::string& text) const {
  home_.Dir().Write(TempHome::kHomeConfig, text);
}

void DrainEvents() {
  // Capped at ten rounds; ProcessIdle returning false means no more idle work was requested.
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    if (!wxTheApp->ProcessIdle()) {
      break;
    }
  }
}
