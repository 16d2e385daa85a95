#pragma once

// Texts the program shows to people. They are part of how operators and
// players recognise a failure, so they stay exactly as written here.
namespace messages {

inline constexpr const char* kStartupCaption = "启动失败";
inline constexpr const char* kCreateMapFail = "CreateMapFile fail";
inline constexpr const char* kNoAppendedPackage = "没有附加配置文件,请打包配置文件";
inline constexpr const char* kOpenZipFailed = "OpenZip失败";
inline constexpr const char* kReadIniFailed = "读取ini文件失败";
inline constexpr const char* kLoadIniFailed = "装载ini文件失败";
inline constexpr const char* kReadImageFailed = "读取图片失败";

}  // namespace messages
