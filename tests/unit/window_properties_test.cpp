// The real setup window, loaded from the real layout, driven by property calls from the UI
// thread and from a second thread, and by mouse messages.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "common/setup_window_loader.h"
#include "common/zip_writer.h"
#include "installer/setup_window_ids.h"
#include "runtime/window.h"
#include "runtime/window_layout.h"
#include "runtime/zip.h"

namespace {

// These counters are bumped by the bound routines and read by the test body. They are atomics
// because workers and the watcher thread share them.
std::atomic<int> g_installClicks{0};
std::atomic<int> g_tryNowClicks{0};
std::atomic<int> g_publisherReleases{0};
std::atomic<std::int32_t> g_publisherPosition{0};
std::atomic<std::int32_t> g_publisherPressed{0};
// This records the thread on which a routine last ran. The tests compare it with their own thread
// to show that routines run on the UI thread.
std::atomic<DWORD> g_lastRoutineThread{0};

// Increments one counter and notes the calling thread, for the routines that stand in for button
// clicks.
void Count(std::atomic<int>& counter) {
  counter++;
  g_lastRoutineThread = ::GetCurrentThreadId();
}

// Routine names bound to callbacks and passed to LoadSetupWindowOnce. The two lifecycle routines
// and the browse routine do nothing.
const RtRoutineBinding kRoutines[] = {
    {"OnSetupWindowCreated", [](std::int32_t, std::int32_t) {}},
    {"OnSetupWindowDestroying", [](std::int32_t, std::int32_t) {}},
    {"OnInstallClicked", [](std::int32_t, std::int32_t) { Count(g_installClicks); }},
    {"OnTryNowClicked", [](std::int32_t, std::int32_t) { Count(g_tryNowClicks); }},
    {"OnBrowseClicked", [](std::int32_t, std::int32_t) {}},
    {"OnPublisherLabelClicked",
     [](std::int32_t position, std::int32_t pressed) {
       // LabelReleasePassesPositionAndPressedControl expects the position as MAKELONG(x, y) and
       // the second value as the id of the control under the press.
       g_publisherPosition = position;
       g_publisherPressed = pressed;
       Count(g_publisherReleases);
     }},
};

// Drains this thread's queue and then sleeps 5 ms, until the time has passed. The loop runs at
// least once even for 0. The unsigned subtraction still gives the elapsed time when GetTickCount
// wraps.
void PumpFor(DWORD milliseconds) {
  const DWORD start = ::GetTickCount();
  do {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  } while (::GetTickCount() - start < milliseconds);
}

// The native handle of the setup window, on which the mouse messages and pixel reads act.
HWND Face() { return static_cast<HWND>(RtWindowHandle(SetupWindow)); }

// The first EDIT child of the face. It may be null if no edit control is found.
HWND EditChild() { return ::FindWindowExW(Face(), nullptr, L"EDIT", nullptr); }

class SetupWindowTest : public ::testing::Test {
 protected:
  // Loads the window once for the whole suite, then pumps so that creation and first paint
  // messages are handled before any test reads properties or pixels.
  static void SetUpTestSuite() {
    LoadSetupWindowOnce(kRoutines);
    PumpFor(200);
  }
};

// Runs `work` on a second thread and waits for it without pumping this thread's messages: a
// property call that sent a message to the UI thread would never return.
DWORD WINAPI RunWork(LPVOID work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

// The work is copied into a local, so the pointer handed to the thread stays valid while the
// thread runs. Returns true only if the thread ends within the timeout. This thread does not pump,
// so a property call that waits on the UI thread makes the result false.
bool RunOnWorkerWithoutPumping(const std::function<void()>& work, DWORD timeout = 5000) {
  std::function<void()> job = work;
  HANDLE thread = ::CreateThread(nullptr, 0, RunWork, &job, 0, nullptr);
  if (!thread) return false;
  const bool finished = ::WaitForSingleObject(thread, timeout) == WAIT_OBJECT_0;
  if (!finished) {
    PumpFor(2000);  // let a stuck call through so the thread can end before `job` goes away
    ::WaitForSingleObject(thread, 5000);
  }
  ::CloseHandle(thread);
  return finished;
}

// ---- The layout table and the ids the code uses agree.

TEST(SetupWindowLayout, IdsAndNamesMatchTheCode) {
  // The layout table loads as a single window. Its id, identifier, title and size must match the
  // constants the installer code uses.
  std::vector<WindowLayout> layouts;
  ASSERT_TRUE(LoadWindowLayouts(layouts));
  ASSERT_EQ(layouts.size(), 1u);
  const WindowLayout& layout = layouts[0];
  EXPECT_EQ(layout.window.id, SetupWindow);
  EXPECT_EQ(layout.window.identifier, "SetupWindow");
  EXPECT_EQ(layout.window.Value("title"), "TovaroOrnavo安装");
  EXPECT_EQ(layout.window.width, 615);
  EXPECT_EQ(layout.window.height, 475);

  // Expected controls in the order the layout lists them. The loop below compares them by index,
  // so a reordered table fails.
  struct Row {
    RtControlId id;
    const char* identifier;
    const char* name;
    const char* kind;
    int left, top, width, height;
  };
  const Row rows[] = {
      {StatusLabel, "StatusLabel", "标签EX_安装进度", "label", 13, 318, 466, 13},
      {ZipExtractor, "ZipExtractor", "ZIP压缩1", "zip", 464, 64, 40, 40},
      {TryNowButton, "TryNowButton", "按钮EX_立即体验", "button", 392, 268, 146, 38},
      {InstallProgress, "InstallProgress", "进度条EX1", "progress", 10, 332, 595, 4},
      {VersionLabel, "VersionLabel", "标签EX6", "label", 339, 33, 66, 13},
      {PublisherLabel, "PublisherLabel", "标签EX5", "label", 374, 426, 224, 16},
      {StartMenuCheck, "StartMenuCheck", "选择框EX_开始菜单", "check", 251, 425, 14, 14},
      {StartMenuLabel, "StartMenuLabel", "标签EX4", "label", 267, 426, 56, 16},
      {DesktopLabel, "DesktopLabel", "标签EX3", "label", 167, 426, 56, 16},
      {DesktopCheck, "DesktopCheck", "选择框EX_系统桌面", "check", 151, 425, 14, 14},
      {ShortcutsLabel, "ShortcutsLabel", "标签EX2", "label", 48, 425, 96, 16},
      {InstallPathLabel, "InstallPathLabel", "标签EX1", "label", 48, 350, 72, 13},
      {InstallButton, "InstallButton", "按钮EX_安装按钮", "button", 239, 268, 146, 38},
      {BrowseButton, "BrowseButton", "图片按钮EX_浏览", "imagebutton", 549, 384, 16, 16},
      {InstallPathEdit, "InstallPathEdit", "编辑框EX_安装路径", "edit", 50, 381, 472, 24},
      {SkinFrame, "SkinFrame", "窗口EX1", "frame", 0, 0, 60, 60},
  };
  // The counts must agree first, so that rows[i] is never read past its end.
  ASSERT_EQ(layout.controls.size(), sizeof(rows) / sizeof(rows[0]));
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const LayoutEntry& c = layout.controls[i];
    // Tags every failure in this iteration with the control's identifier.
    SCOPED_TRACE(rows[i].identifier);
    EXPECT_EQ(c.id, rows[i].id);
    EXPECT_EQ(c.identifier, rows[i].identifier);
    EXPECT_EQ(c.name, rows[i].name);
    EXPECT_EQ(c.kind, rows[i].kind);
    EXPECT_EQ(c.left, rows[i].left);
    EXPECT_EQ(c.top, rows[i].top);
    EXPECT_EQ(c.width, rows[i].width);
    EXPECT_EQ(c.height, rows[i].height);
  }
}

// Each bad line follows a "# head" comment line. So the reported bad line must be 2, which shows
// that lines are counted from 1 and comment lines are counted too. On failure the output vector
// stays empty, with no partial layout kept.
TEST(SetupWindowLayout, MalformedLinesAreRefused) {
  const char* bad[] = {
      "0x1 | a | A | window | 1 | 2 | 3 | 4 | - | -",                    // a field short
      "zz | a | A | window | 1 | 2 | 3 | 4 | - | - | -",                 // id not hex
      "0x1 | a | A | window | 1 | x | 3 | 4 | - | - | -",                // place not a number
      "0x1 | a | A | window | 1 | 2 | 3 | 4 | novalue | - | -",          // value without "="
      "0x1 | a | A | window | 1 | 2 | 3 | 4 | - | - | click=OnX",        // event not a number
      "0x2 | b | B | label | 1 | 2 | 3 | 4 | - | - | -",                 // a control before any window
  };
  for (const char* line : bad) {
    std::vector<WindowLayout> layouts;
    int badLine = -1;
    EXPECT_FALSE(ParseWindowLayouts(std::string("# head\n") + line + "\n", layouts, &badLine)) << line;
    EXPECT_EQ(badLine, 2) << line;
    EXPECT_TRUE(layouts.empty());
  }
}

// ---- Design values, and every index of every kind, written and read back.

TEST_F(SetupWindowTest, DesignValuesAtStart) {
  // A control, a property index and the value it holds straight after loading, with no writes yet.
  struct Row {
    RtControlId control;
    int index;
    RtValue value;
  };
  const Row rows[] = {
      {StatusLabel, kPropLabelTitle, Text()},
      {VersionLabel, kPropLabelTitle, Text("1.0版本")},
      {PublisherLabel, kPropLabelTitle, Text("Vexmor网络科技有限公司旗下产品")},
      {StartMenuLabel, kPropLabelTitle, Text("开始菜单")},
      {ShortcutsLabel, kPropLabelTitle, Text("创建快捷方式：")},
      {InstallPathEdit, kPropEditContent, Text("安装路径")},
      {StartMenuCheck, kPropCheckTicked, 1},
      {DesktopCheck, kPropCheckTicked, 1},
      {InstallProgress, kPropProgressPosition, 0},
      {InstallProgress, kPropProgressMinimum, 0},
      {InstallProgress, kPropProgressMaximum, 100},
      {TryNowButton, kPropButtonVisible, 0},
      {TryNowButton, kPropVisible, 0},
      {InstallButton, kPropButtonVisible, 1},
      {InstallButton, kPropButtonDisabled, 0},
      {BrowseButton, kPropVisible, 1},
      {BrowseButton, kPropDisabled, 0},
      {InstallButton, kPropLeft, 239},
      {InstallButton, kPropTop, 268},
      {InstallButton, kPropWidth, 146},
      {InstallButton, kPropHeight, 38},
  };
  // The control id is streamed in hex and the index in decimal to name the failing row.
  for (const Row& row : rows) {
    EXPECT_EQ(RtReadProperty(SetupWindow, row.control, row.index), row.value)
        << std::hex << row.control << " index " << std::dec << row.index;
  }
}

// A property write to try, and the value it must read back.
struct WriteCase {
  RtControlId control;
  int index;
  RtValue value;
};

// Eight common indices for each of the 16 controls, then one kind-specific index per row. Each
// value differs from the design value listed in DesignValuesAtStart, so a write that is ignored
// fails the read-back. For example, DesktopCheck is written 0 where its design value is 1.
std::vector<WriteCase> EveryIndex() {
  std::vector<WriteCase> cases;
  const RtControlId all[] = {StatusLabel, ZipExtractor, TryNowButton, InstallProgress, VersionLabel,
                             PublisherLabel, StartMenuCheck, StartMenuLabel, DesktopLabel, DesktopCheck,
                             ShortcutsLabel, InstallPathLabel, InstallButton, BrowseButton, InstallPathEdit,
                             SkinFrame};
  for (RtControlId c : all) {
    cases.push_back({c, kPropLeft, 7});
    cases.push_back({c, kPropTop, 9});
    cases.push_back({c, kPropWidth, 30});
    cases.push_back({c, kPropHeight, 12});
    cases.push_back({c, kPropTag, Text("标记")});
    cases.push_back({c, kPropVisible, 0});
    cases.push_back({c, kPropDisabled, 1});
    cases.push_back({c, kPropMousePointer, 3});
  }
  const WriteCase kinds[] = {
      {InstallPathEdit, kPropEditContent, Text("D:\\工具\\Shop")},
      {StatusLabel, kPropLabelTitle, Text("安装进度：正在释放程序文件...")},
      {DesktopCheck, kPropCheckTicked, 0},
      {InstallProgress, kPropProgressPosition, 42},
      {InstallProgress, kPropProgressMinimum, 5},
      {InstallProgress, kPropProgressMaximum, 80},
      {TryNowButton, kPropButtonVisible, 1},
      {InstallButton, kPropButtonDisabled, 1},
  };
  cases.insert(cases.end(), std::begin(kinds), std::end(kinds));
  return cases;
}

// Writes every case, reads each back, then puts the former value back, on the calling thread.
void WriteReadRestore(std::vector<std::string>& failures) {
  // The value before the write is captured and written back afterwards, and that restore is
  // checked too. Later tests, such as the pixel and mouse ones, rely on the design layout and
  // values still being in place.
  for (const WriteCase& c : EveryIndex()) {
    RtValue before = RtReadProperty(SetupWindow, c.control, c.index);
    RtWriteProperty(SetupWindow, c.control, c.index, c.value);
    if (RtReadProperty(SetupWindow, c.control, c.index) != c.value)
      failures.push_back(std::to_string(c.control) + "/" + std::to_string(c.index));
    RtWriteProperty(SetupWindow, c.control, c.index, before);
    if (RtReadProperty(SetupWindow, c.control, c.index) != before)
      failures.push_back("restore " + std::to_string(c.control) + "/" + std::to_string(c.index));
  }
}

TEST_F(SetupWindowTest, EveryIndexWrittenAndReadOnTheUiThread) {
  std::vector<std::string> failures;
  WriteReadRestore(failures);
  // The streamed message is only evaluated when the expectation fails, so failures[0] is read only
  // when the list is non-empty.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first " << failures[0];
  // Lets the UI thread handle the repaints that all these writes queued.
  PumpFor(100);
}

// The same round trip on a worker while this thread does not pump. It passes only if no read or
// write waits on the UI thread.
TEST_F(SetupWindowTest, EveryIndexWrittenAndReadOnASecondThreadWhileTheUiThreadWaits) {
  std::vector<std::string> failures;
  ASSERT_TRUE(RunOnWorkerWithoutPumping([&] { WriteReadRestore(failures); }))
      << "a property call from the worker waited for the UI thread";
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first " << failures[0];
  // Pumping passes the queued updates to the real controls. The edit then shows the restored
  // design text, not the last value written.
  PumpFor(200);
  // The real edit control ends with the content the property holds.
  wchar_t shown[64] = {};
  ::GetWindowTextW(EditChild(), shown, 64);
  EXPECT_STREQ(shown, L"安装路径");
}

TEST_F(SetupWindowTest, TruthValuesAndConversions) {
  // Writing 5 to the ticked index reads back as 1.
  RtWriteProperty(SetupWindow, StartMenuCheck, kPropCheckTicked, 5);  // any non-zero ticks
  EXPECT_EQ(RtReadIntProperty(SetupWindow, StartMenuCheck, kPropCheckTicked), 1);
  // Text written to an integer index is converted: "37" reads back as 37, and as text as "37". The
  // position is reset to 0 afterwards.
  RtWriteProperty(SetupWindow, InstallProgress, kPropProgressPosition, Text("37"));
  EXPECT_EQ(RtReadIntProperty(SetupWindow, InstallProgress, kPropProgressPosition), 37);
  EXPECT_EQ(RtReadTextProperty(SetupWindow, InstallProgress, kPropProgressPosition), "37");
  RtWriteProperty(SetupWindow, InstallProgress, kPropProgressPosition, 0);
}

// ---- A write from another thread is redrawn by the UI thread.

COLORREF PixelOfFace(int x, int y) {
  HDC dc = ::GetDC(Face());
  COLORREF colour = ::GetPixel(dc, x, y);
  ::ReleaseDC(Face(), dc);
  return colour;
}

// Counts the positions where two captures differ. Both must come from the same rectangle, since
// only a's length is used.
int DifferingPixels(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// Captures the rectangle row by row, left to right, so two captures of one rectangle line up index
// by index.
std::vector<COLORREF> Pixels(RECT r) {
  std::vector<COLORREF> out;
  HDC dc = ::GetDC(Face());
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(::GetPixel(dc, x, y));
  ::ReleaseDC(Face(), dc);
  return out;
}

TEST_F(SetupWindowTest, WorkerWritesAreDrawnByTheUiThread) {
  PumpFor(100);
  // (300, 333) lies inside the progress bar at 10, 332, 595 × 4. At position 100 the bar's colour
  // there changes.
  const COLORREF emptyBar = PixelOfFace(300, 333);
  // This rectangle covers the left part of the status label at 13, 318, 466 × 13, with a small
  // margin.
  const RECT statusRect{13, 316, 250, 333};
  const std::vector<COLORREF> emptyStatus = Pixels(statusRect);

  // Three writes from a worker that must finish without this thread pumping.
  ASSERT_TRUE(RunOnWorkerWithoutPumping([] {
    RtWriteProperty(SetupWindow, InstallProgress, kPropProgressPosition, 100);
    RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, Text("安装进度：正在清空旧版文件..."));
    RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, Text("E:\\Worker"));
  }));
  // Nothing is drawn before the UI thread runs its messages...
  EXPECT_EQ(PixelOfFace(300, 333), emptyBar);
  EXPECT_EQ(DifferingPixels(Pixels(statusRect), emptyStatus), 0);
  wchar_t shown[64] = {};
  ::GetWindowTextW(EditChild(), shown, 64);
  EXPECT_STRNE(shown, L"E:\\Worker");

  // ...and then it is.
  PumpFor(300);
  // After pumping, the bar pixel has changed, over 50 status pixels differ and the edit shows the
  // worker's text.
  EXPECT_NE(PixelOfFace(300, 333), emptyBar);
  EXPECT_GT(DifferingPixels(Pixels(statusRect), emptyStatus), 50);
  ::GetWindowTextW(EditChild(), shown, 64);
  EXPECT_STREQ(shown, L"E:\\Worker");

  // The design values are put back, and after pumping the pixels match the first captures again.
  RtWriteProperty(SetupWindow, InstallProgress, kPropProgressPosition, 0);
  RtWriteProperty(SetupWindow, StatusLabel, kPropLabelTitle, Text());
  RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, Text("安装路径"));
  PumpFor(100);
  EXPECT_EQ(PixelOfFace(300, 333), emptyBar);
  EXPECT_EQ(DifferingPixels(Pixels(statusRect), emptyStatus), 0);
}

// A progress step repaints only the strip of the bar that it changed; step by step, the bar
// ends up as a repaint of the whole window draws it.
TEST_F(SetupWindowTest, ProgressStepsLookAsAWholeRepaintDrawsThem) {
  PumpFor(100);
  // The bar spans 10..605 × 332..336. This rectangle adds two to four pixels on each side to catch
  // any drawing outside it.
  const RECT bar{8, 328, 608, 340};  // the bar with a margin round it
  const std::vector<COLORREF> empty = Pixels(bar);
  for (int position = 1; position <= 100; ++position) {
    RtWriteProperty(SetupWindow, InstallProgress, kPropProgressPosition, position);
    ::UpdateWindow(Face());  // the paint that the step's pause dispatches
    // Only positions 37 and 100 are compared, one part-way and one full.
    if (position != 37 && position != 100) continue;
    SCOPED_TRACE(position);
    const std::vector<COLORREF> stepped = Pixels(bar);
    EXPECT_GT(DifferingPixels(stepped, empty), 0);
    ::InvalidateRect(Face(), nullptr, FALSE);
    ::UpdateWindow(Face());
    EXPECT_EQ(DifferingPixels(Pixels(bar), stepped), 0);
  }
  // The bar is reset to 0, and after pumping it must look as it did at the start.
  RtWriteProperty(SetupWindow, InstallProgress, kPropProgressPosition, 0);
  PumpFor(100);
  EXPECT_EQ(DifferingPixels(Pixels(bar), empty), 0);
}

// The face's procedure, noting one message of the test's own before passing the rest on.
std::atomic<bool> g_markDispatched{false};
// The id of the registered message the test posts, set before the procedure is swapped in.
UINT g_mark = 0;
// The procedure that SetWindowLongPtrW replaced. NotingFaceProc passes every other message to it.
WNDPROC g_faceProc = nullptr;
// The mark is swallowed and flagged. Every other message goes on to the original procedure.
LRESULT CALLBACK NotingFaceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == g_mark) {
    g_markDispatched = true;
    return 0;
  }
  return ::CallWindowProcW(g_faceProc, hwnd, message, wParam, lParam);
}

// An archive extracted on the UI thread does not stop the window: its messages are dispatched
// between the entries, not only once the extraction has ended.
TEST_F(SetupWindowTest, WindowMessagesAreDispatchedDuringAnExtractionOnTheUiThread) {
  // 1500 stored one-byte entries make the extraction take long enough to give the window a chance
  // to dispatch messages between them.
  ScratchFolder folder("busy");
  std::vector<ZipEntrySpec> entries;
  for (int i = 0; i < 1500; ++i) {
    ZipEntrySpec entry;
    entry.name = "f" + IntToText(i) + ".txt";
    entry.data = TextToBytes("x");
    entry.deflate = false;
    entries.push_back(entry);
  }
  const Text archive = folder / "many.zip";
  ASSERT_TRUE(WriteWholeFile(archive, MakeZip(entries)));

  g_markDispatched = false;
  // A registered message cannot clash with the messages the window itself uses.
  g_mark = ::RegisterWindowMessageW(L"SetupTestBusyMark");
  g_faceProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(Face(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotingFaceProc)));
  // The mark is posted before the extraction starts. It can only be dispatched during the
  // extraction if the extraction pumps messages.
  ASSERT_TRUE(::PostMessageW(Face(), g_mark, 0, 0));
  const DWORD start = ::GetTickCount();
  const int result = ZipExtractAll(RtControlRef{SetupWindow, ZipExtractor}, archive, folder / "out");
  const DWORD spent = ::GetTickCount() - start;
  // The flag is read before the procedure is put back. The procedure is restored before any ASSERT
  // can return, so later tests get the original procedure.
  const bool seenDuring = g_markDispatched;
  ::SetWindowLongPtrW(Face(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_faceProc));
  // The test expects ZipExtractAll to return 1 for this archive.
  ASSERT_EQ(result, 1);
  ASSERT_GT(spent, 150u) << "the extraction ended too soon to tell";
  EXPECT_TRUE(seenDuring);
}

TEST_F(SetupWindowTest, TypedTextIsSeenByAWorkerWithoutAskingTheUiThread) {
  HWND edit = EditChild();
  ASSERT_NE(edit, nullptr);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  // One WM_CHAR per character with a repeat count of 1. The pump below lets the edit process them.
  for (wchar_t ch : std::wstring(L"C:\\装")) ::PostMessageW(edit, WM_CHAR, ch, 1);
  PumpFor(100);
  Text seen;
  // A worker reads the typed text while this thread does not pump. The property already holds the
  // edit's text, without asking the UI thread.
  ASSERT_TRUE(RunOnWorkerWithoutPumping([&] { seen = RtReadTextProperty(SetupWindow, InstallPathEdit, kPropEditContent); }));
  EXPECT_EQ(seen, "C:\\装");
  // Puts back the design text that later tests compare against.
  RtWriteProperty(SetupWindow, InstallPathEdit, kPropEditContent, Text("安装路径"));
}

// ---- Mouse: clicks on buttons and check boxes, the label's release.

void Press(POINT at) { ::PostMessageW(Face(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
// All mouse messages go to the face, not to child windows, so the face's own hit testing decides
// which control is hit.
void Release(POINT at) { ::PostMessageW(Face(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y)); }
// Moves to the press point, presses, moves there with the button held, releases, then pumps. The
// bound routines have run before the caller counts.
void Click(POINT down, POINT up) {
  ::PostMessageW(Face(), WM_MOUSEMOVE, 0, MAKELPARAM(down.x, down.y));
  Press(down);
  ::PostMessageW(Face(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
  Release(up);
  PumpFor(100);
}

TEST_F(SetupWindowTest, ButtonClicksOnlyWhenReleasedOverTheSameButton) {
  // install lies inside InstallButton at 239, 268, 146 × 38. browse lies inside BrowseButton at
  // 549, 384, 16 × 16. elsewhere lies on no listed control.
  const POINT install{312, 287}, elsewhere{100, 200}, browse{557, 392};
  struct Row {
    const char* what;
    POINT down, up;
    int disabled;
    int visible;
    int clicks;
  };
  const Row rows[] = {
      {"pressed and released on it", install, install, 0, 1, 1},
      {"released elsewhere", install, elsewhere, 0, 1, 0},
      {"pressed elsewhere", elsewhere, install, 0, 1, 0},
      {"pressed on another control", browse, install, 0, 1, 0},
      {"disabled", install, install, 1, 1, 0},
      {"hidden", install, install, 0, 0, 0},
  };
  // Each row sets the button's state, then counts the clicks one Click produces.
  for (const Row& row : rows) {
    RtWriteProperty(SetupWindow, InstallButton, kPropButtonDisabled, row.disabled);
    RtWriteProperty(SetupWindow, InstallButton, kPropButtonVisible, row.visible);
    const int before = g_installClicks;
    Click(row.down, row.up);
    EXPECT_EQ(g_installClicks - before, row.clicks) << row.what;
  }
  // The button is enabled and shown again for later tests.
  RtWriteProperty(SetupWindow, InstallButton, kPropButtonDisabled, 0);
  RtWriteProperty(SetupWindow, InstallButton, kPropButtonVisible, 1);
  // The click routines ran on this test thread, which pumps the window.
  EXPECT_EQ(g_lastRoutineThread, ::GetCurrentThreadId());
}

TEST_F(SetupWindowTest, CheckBoxTogglesOnItsBoxNotOnItsCaption) {
  // box lies inside StartMenuCheck at 251, 425, 14 × 14. caption lies inside StartMenuLabel, the
  // separate label beside it.
  const POINT box{258, 432}, caption{290, 433};
  ASSERT_EQ(RtReadIntProperty(SetupWindow, StartMenuCheck, kPropCheckTicked), 1);
  Click(box, box);
  EXPECT_EQ(RtReadIntProperty(SetupWindow, StartMenuCheck, kPropCheckTicked), 0);
  Click(caption, caption);
  EXPECT_EQ(RtReadIntProperty(SetupWindow, StartMenuCheck, kPropCheckTicked), 0);
  Click(box, caption);  // pressed on the box, released off it
  EXPECT_EQ(RtReadIntProperty(SetupWindow, StartMenuCheck, kPropCheckTicked), 0);
  Click(box, box);
  // The last click ticks the box again, giving back the design value. DesktopCheck is untouched
  // throughout.
  EXPECT_EQ(RtReadIntProperty(SetupWindow, StartMenuCheck, kPropCheckTicked), 1);
  EXPECT_EQ(RtReadIntProperty(SetupWindow, DesktopCheck, kPropCheckTicked), 1);
}

TEST_F(SetupWindowTest, LabelReleasePassesPositionAndPressedControl) {
  // label lies inside PublisherLabel at 374, 426, 224 × 16.
  const POINT label{400, 433}, browse{557, 392};
  int before = g_publisherReleases;
  Click(label, label);
  EXPECT_EQ(g_publisherReleases - before, 1);
  // The position packs x into the low word and y into the high word.
  EXPECT_EQ(g_publisherPosition, MAKELONG(400, 433));
  EXPECT_EQ(static_cast<RtControlId>(g_publisherPressed), PublisherLabel);

  before = g_publisherReleases;
  // Unlike a button, the label's routine runs for a release after a press on another control. The
  // second value then names the pressed control.
  Click(browse, label);  // released over the label after a press elsewhere still counts
  EXPECT_EQ(g_publisherReleases - before, 1);
  EXPECT_EQ(static_cast<RtControlId>(g_publisherPressed), BrowseButton);
}

// ---- Events raised by another thread run on the UI thread.

TEST_F(SetupWindowTest, EventRaisedOnAWorkerRunsOnTheUiThread) {
  // Raising the event on a worker returns at once. The routine runs only once this thread pumps.
  const int before = g_tryNowClicks;
  ASSERT_TRUE(RunOnWorkerWithoutPumping([] { RtRaiseEvent(RtControlRef{SetupWindow, TryNowButton}, 0); }));
  EXPECT_EQ(g_tryNowClicks, before);  // waiting for the UI thread
  PumpFor(100);
  EXPECT_EQ(g_tryNowClicks, before + 1);
  EXPECT_EQ(g_lastRoutineThread, ::GetCurrentThreadId());
  RtRaiseEvent(RtControlRef{SetupWindow, ZipExtractor}, 1, 50);  // nothing bound: ignored
}

// ---- Message boxes.

struct BoxSeen {
  // The defaults stand if the watcher never finds a box: enabled, and not topmost.
  std::wstring caption;
  bool ownerEnabled = true;
  bool topmost = false;
};

// A visible dialog box of this process (other programs in the same Wine session may show theirs).
BOOL CALLBACK FindOwnVisibleDialog(HWND hwnd, LPARAM p) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[16] = {};
  ::GetClassNameW(hwnd, cls, 16);
  // The callback skips windows of other processes, non-dialog classes ("#32770" is the standard
  // dialog class) and hidden windows. It returns FALSE to stop the enumeration at the first match.
  if (pid != ::GetCurrentProcessId() || std::wstring(cls) != L"#32770" || !::IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(p) = hwnd;
  return FALSE;
}

HWND OwnVisibleDialog() {
  HWND found = nullptr;
  ::EnumWindows(FindOwnVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Shows a box on this thread; a watcher thread records it and presses its OK.
BoxSeen ShowAndDismiss(const Text* caption, int flags, int& result) {
  // The watcher polls every 10 ms for up to 500 tries, about five seconds. It stops early once
  // done is set after the box returns. seen is written by the watcher and read only after join.
  BoxSeen seen;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    for (int i = 0; i < 500 && !done; ++i) {
      HWND box = OwnVisibleDialog();
      if (box) {
        wchar_t text[64] = {};
        ::GetWindowTextW(box, text, 64);
        seen.caption = text;
        seen.ownerEnabled = ::IsWindowEnabled(Face()) != FALSE;
        seen.topmost = (::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
      }
      ::Sleep(10);
    }
  });
  // Blocks this thread, which is the window's thread, until the watcher presses OK.
  result = RtMessageBox("所写目录格式错误，请重新选择目录!", flags, caption);
  done = true;
  watcher.join();
  return seen;
}

TEST_F(SetupWindowTest, MessageBoxDefaultsToItsCaptionAndIsTaskModal) {
  int result = 0;
  // With no caption the box uses its default caption. While the box is up, the face is disabled,
  // and it is enabled again once the box closes.
  BoxSeen seen = ShowAndDismiss(nullptr, MB_OK | MB_ICONERROR, result);
  EXPECT_EQ(seen.caption, L"信息：");
  EXPECT_FALSE(seen.ownerEnabled) << "a task-modal box disables the thread's windows";
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(::IsWindowEnabled(Face()));

  const Text caption = "标题";
  // MB_SYSTEMMODAL gives the box the WS_EX_TOPMOST style.
  seen = ShowAndDismiss(&caption, MB_OK | MB_SYSTEMMODAL, result);
  EXPECT_EQ(seen.caption, L"标题");
  EXPECT_TRUE(seen.topmost);
  EXPECT_EQ(result, IDOK);
}

}  // namespace
