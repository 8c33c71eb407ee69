#pragma once
// The application object run as the window runs it, without a window: frames
// drawn into a recording renderer, log lines collected, input fed through the
// runner. Test fixtures derive from it and call startApp() once their data
// folder is written; TearDown ends the application (its exit runs) before the
// fixture's own folders go away.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "RecordingRenderer.h"
#include "ofAppRunner.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "testApp.h"

class AppHarness : public testing::Test {
 protected:
  AppHarness() {
    ofSetCurrentRenderer(&renderer_);
    ofSetLogSink([this](const std::string& line) { log_ += line; });
  }
  void TearDown() override {
    runner_.reset();
    ofSetLogSink(nullptr);
    ofSetCurrentRenderer(nullptr);
  }
  // A new application, set up; the one before, if any, exits first.
  void startApp() {
    runner_.reset();
    app_ = new testApp();
    runner_ = std::make_unique<ofAppRunner>(app_, renderer_);
    runner_->setup();
  }

  RecordingRenderer renderer_;
  std::string log_;
  testApp* app_ = nullptr;  // owned by the runner
  std::unique_ptr<ofAppRunner> runner_;
};
