/* The least a Windows program does to show a start-up failure: one message
   box with the launcher's caption and its "nothing appended" text, built
   as launcher.exe is (GUI subsystem, static runtime, stripped). The peer of
   launcher.exe's time from start to its failure box. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  /* 没有附加配置文件,请打包配置文件 and 启动失败 */
  MessageBoxW(NULL,
              L"\x6ca1\x6709\x9644\x52a0\x914d\x7f6e\x6587\x4ef6,\x8bf7\x6253\x5305\x914d\x7f6e"
              L"\x6587\x4ef6",
              L"\x542f\x52a8\x5931\x8d25", MB_OK | MB_SETFOREGROUND);
  return 1;
}
