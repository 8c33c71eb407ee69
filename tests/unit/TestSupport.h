// What many unit tests need: the logger's lines, a scratch folder, a data-path
// root of their own, and table cases named after their `name` field.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "ofLog.h"
#include "ofUtils.h"

// Collects the logger's lines for the life of the object.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    ofSetLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~LogCapture() { ofSetLogSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

// A fresh, empty folder under the system's temporary folder, removed with all
// it holds when the object goes. Each one has a new name, so tests that run at
// the same time (ctest -j) never share one.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "trackreview-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder " + pattern);
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path with a trailing '/', the form a data-path root takes.
  std::string folder() const { return path.string() + "/"; }

  std::filesystem::path path;
};

// Points the data path at `root` for the life of the object, then back.
class DataPathRoot {
 public:
  explicit DataPathRoot(const std::string& root) : saved_(ofGetDataPathRoot()) { ofSetDataPathRoot(root); }
  ~DataPathRoot() { ofSetDataPathRoot(saved_); }
  DataPathRoot(const DataPathRoot&) = delete;
  DataPathRoot& operator=(const DataPathRoot&) = delete;

 private:
  std::string saved_;
};

// Names each test of a table after its case's `name` field:
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, testing::ValuesIn(kCases), CaseName());
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

// Runs `work` and gives its result, ending the whole test program with a
// message when it has not returned after `seconds`: for code that must never
// block (a FIFO opened as a file), where a hang would otherwise stall the run.
template <class Work>
auto finishesWithin(int seconds, Work work) {
  auto result = std::async(std::launch::async, work);
  if (result.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "blocked: did not return within %d s\n", seconds);
    std::fflush(stderr);
    std::_Exit(3);
  }
  return result.get();
}
