#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gtk_test_display.h"
#include "platform/desktop.h"

// A test with GTK started on this process's private X server and the real
// GTK desktop over it.
class GtkDesktopFixture : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    session_ = GtkTestDisplay(&why);
    ASSERT_NE(session_, nullptr) << why;
    desktop_ = StartGtkDesktop(nullptr, nullptr, &why);
    ASSERT_NE(desktop_, nullptr) << why;
  }

  XvfbSession* session_ = nullptr;
  std::unique_ptr<Desktop> desktop_;
};
