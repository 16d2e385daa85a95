// What start-up spends on the package before any window exists: opening the
// package appended to the executable, parsing its configuration, and decoding
// the launcher artwork; beside it, libpng decoding the same PNG bytes alone,
// which is the floor the artwork decoding can reach.
//
//   package_bench [benchmark flags] [PACKAGE | stand-in]
//
// PACKAGE defaults to $LAUNCHER_BENCH_PACKAGE, then to the sample package of
// this build. "stand-in", or a sample package that has not been built, writes
// a package of the same shape into the build folder and measures that.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "package/package_reader.h"
#include "stand_in_package.h"

namespace {

constexpr const char* kConfigItem = "config/cg.txt";
constexpr const char* kArtworkItem = "config/main1.png";

// Asks for the stand-in package in place of a path.
constexpr const char* kStandIn = "stand-in";

std::string packagePath;
std::vector<uint8_t> artworkPng;

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Opens the package or marks the benchmark failed.
bool OpenPackage(benchmark::State& state, PackageReader* reader) {
  Failure why;
  if (reader->Open(packagePath, &why)) return true;
  state.SkipWithError(why.detail.c_str());
  return false;
}

void BM_OpenPackage(benchmark::State& state) {
  for (auto _ : state) {
    PackageReader reader;
    if (!OpenPackage(state, &reader)) break;
    benchmark::DoNotOptimize(reader.ArchiveSize());
  }
}

void BM_ParseConfig(benchmark::State& state) {
  PackageReader reader;
  if (!OpenPackage(state, &reader)) return;
  for (auto _ : state) {
    Failure why;
    if (!reader.LoadConfigText(kConfigItem, &why) || !reader.BuildConfig(&why)) {
      state.SkipWithError(why.detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(reader.GetConfig().links.data());
  }
}

// Inflating the artwork item alone, the part of LoadImageItem before decoding.
void BM_ExtractArtwork(benchmark::State& state) {
  PackageReader reader;
  if (!OpenPackage(state, &reader)) return;
  for (auto _ : state) {
    auto bytes = reader.ReadItem(kArtworkItem);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(artworkPng.size()));
}

void BM_LoadImageItem(benchmark::State& state) {
  PackageReader reader;
  if (!OpenPackage(state, &reader)) return;
  for (auto _ : state) {
    Image image;
    Failure why;
    if (!reader.LoadImageItem(kArtworkItem, &image, &why) || image.IsEmpty()) {
      state.SkipWithError(("main1.png does not decode: " + why.detail).c_str());
      break;
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(artworkPng.size()));
}

// The same PNG bytes through libpng's simplified API straight to BGRA, with
// no extraction, no zero-filled buffers and no premultiplication.
void BM_LibpngDecode(benchmark::State& state) {
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, artworkPng.data(), artworkPng.size())) {
      state.SkipWithError(image.message);
      break;
    }
    image.format = PNG_FORMAT_BGRA;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(image)]);
    if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) {
      state.SkipWithError(image.message);
      png_image_free(&image);
      break;
    }
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(artworkPng.size()));
}

// Everything start-up does with the package, in its order.
void BM_StartUpPackageSteps(benchmark::State& state) {
  for (auto _ : state) {
    PackageReader reader;
    Failure why;
    Image image;
    if (!reader.Open(packagePath, &why) || !reader.LoadConfigText(kConfigItem, &why) ||
        !reader.BuildConfig(&why) || !reader.LoadImageItem(kArtworkItem, &image, &why)) {
      state.SkipWithError(why.detail.c_str());
      break;
    }
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

BENCHMARK(BM_OpenPackage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseConfig)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtractArtwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadImageItem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpPackageSteps)->Unit(benchmark::kMillisecond);

// Chooses the package to measure; builds the stand-in when asked for it or
// when the default sample package is missing.
bool ChoosePackage(int argc, char** argv) {
  const char* fromEnvironment = std::getenv("LAUNCHER_BENCH_PACKAGE");
  if (argc > 1) {
    packagePath = argv[1];
  } else if (fromEnvironment && *fromEnvironment) {
    packagePath = fromEnvironment;
  } else {
    packagePath = DEMO_PACKAGE_PATH;
    if (!Exists(packagePath)) {
      std::fprintf(stderr, "package_bench: %s is not built; measuring a stand-in\n",
                   packagePath.c_str());
      packagePath = kStandIn;
    }
  }
  if (packagePath == kStandIn) {
    packagePath = STAND_IN_DIR "/launcher-stand-in";
    mkdir(STAND_IN_DIR, 0755);
    std::string why;
    if (!BuildStandInPackage(TINY_EXE_PATH, packagePath, &why)) {
      std::fprintf(stderr, "package_bench: %s\n", why.c_str());
      return false;
    }
  }
  PackageReader reader;
  Failure why;
  if (!reader.Open(packagePath, &why)) {
    std::fprintf(stderr, "package_bench: %s\n", why.detail.c_str());
    return false;
  }
  auto png = reader.ReadItem(kArtworkItem);
  if (!png) {
    std::fprintf(stderr, "package_bench: %s has no %s\n", packagePath.c_str(), kArtworkItem);
    return false;
  }
  artworkPng = std::move(*png);
  Image image;
  reader.LoadImageItem(kArtworkItem, &image, &why);
  benchmark::AddCustomContext("package", packagePath);
  benchmark::AddCustomContext("package_bytes", std::to_string(reader.ArchiveOffset() +
                                                              reader.ArchiveSize()));
  benchmark::AddCustomContext("main1.png", std::to_string(image.width) + "x" +
                                               std::to_string(image.height) + ", " +
                                               std::to_string(artworkPng.size()) + " bytes");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 2) {
    std::fprintf(stderr, "usage: package_bench [benchmark flags] [PACKAGE | stand-in]\n");
    return 2;
  }
  if (!ChoosePackage(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
