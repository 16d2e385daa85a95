#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/test_package.h"

// Helpers for the tests that run launcher-pack as operators do.

inline ProcessResult RunPack(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {LAUNCHER_PACK_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProcess(argv);
}

// Writes `files` (relative path -> bytes) under `folder`, making subfolders.
inline void WriteFolder(const std::string& folder,
                        const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
}

// A configuration folder (file name -> bytes) with one of everything that
// `check` looks at, clean as it is: an address button (1) and a page area (2)
// on a 300x200 artwork, one sprite-sheet picture serving as every frame piece
// and as the close button's three states.
inline std::map<std::string, std::string> CleanConfigFolder() {
  const std::string text =
      "[global]\r\ngameheader=gameclient=\r\ntitle=Demo\r\nlinkCount=2\r\npicCount=1\r\n"
      "gameButtonCount=1\r\nedgeImage1=1\r\nedgeImage2=1\r\nedgeImage3=1\r\nedgeImage4=1\r\n"
      "edgeImage5=1\r\nedgeImage6=1\r\nedgeImage7=1\r\nedgeImage8=1\r\ntitleColor=7260400\r\n"
      "[link1]\r\ntype=1\r\nurl=http://127.0.0.1/\r\nx=10\r\ny=10\r\n"
      "[link2]\r\ntype=4\r\nurl=https://127.0.0.1/news\r\nx=50\r\ny=50\r\nwidth=100\r\n"
      "height=100\r\n"
      "[gamePic1]\r\nx=0\r\ny=0\r\nwidth=28\r\nheight=26\r\ninterval=1\r\ncount=3\r\n"
      "[gamebutton1]\r\ntype=5\r\nimage=1\r\nx=-28\r\ncolor=664390\r\n";
  return {{"cg.txt", text},
          {"main1.png", MakeTestPng(300, 200, true)},
          {"style.png", MakeTestPng(260, 120, true)},
          {"logo.png", MakeTestPng(16, 16, false)},
          {"1_n.png", MakeTestPng(20, 10, false)},
          {"1_d.png", MakeTestPng(20, 10, false)}};
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
