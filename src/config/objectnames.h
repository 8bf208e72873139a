#pragma once

#include <QLatin1String>

// The object names of the three windows' controls: the stable identifiers by
// which tests, benchmarks, tests/support/click-positions and outside tools
// find a control. They keep the names the windows were first drawn with, and
// change only with everything that finds them.
namespace objectnames {

// Every program's main window.
inline constexpr QLatin1String window("Form1");
// The mark round the control that has the keyboard focus, in each window.
inline constexpr QLatin1String focusMark("focusMark");

namespace full {
inline constexpr QLatin1String page("WebBrowser1");
inline constexpr QLatin1String fetch1("command1");
inline constexpr QLatin1String fetch2("command2");
inline constexpr QLatin1String fetch3("command3");
// Drawn below the window's bottom edge and never shown.
inline constexpr QLatin1String hiddenFetch4("command4");
inline constexpr QLatin1String hiddenFetch5("command5");
// The faces the fetch controls lie on, in the same order.
inline constexpr QLatin1String fetchFace1("Label5");
inline constexpr QLatin1String fetchFace2("label6");
inline constexpr QLatin1String fetchFace3("label7");
inline constexpr QLatin1String hiddenFetchFace4("label8");
inline constexpr QLatin1String hiddenFetchFace5("label9");
inline constexpr QLatin1String statusTitle("Label13");
inline constexpr QLatin1String aboutLink("Label1");
inline constexpr QLatin1String updateLink("Label2");
inline constexpr QLatin1String minimise("Label11");
inline constexpr QLatin1String close("Label12");
inline constexpr QLatin1String keepOnTop("Check1");
// Never shown: the download address and the contact address.
inline constexpr QLatin1String downloadAddress("Text1");
inline constexpr QLatin1String contactAddress("Text2");
} // namespace full

namespace lite {
inline constexpr QLatin1String page("WebBrowser1");
inline constexpr QLatin1String fetch1("CommandGet");
inline constexpr QLatin1String fetch2("CommandGet2");
inline constexpr QLatin1String fetch3("CommandGet3");
// Never shown.
inline constexpr QLatin1String hiddenFetch4("CommandGet4");
inline constexpr QLatin1String hiddenFetch5("CommandGet5");
inline constexpr QLatin1String statusLine("Label1");
inline constexpr QLatin1String keepOnTop("Check1");
} // namespace lite

namespace updater {
inline constexpr QLatin1String noticeFrame("Frame1");
inline constexpr QLatin1String notice("Notice");
inline constexpr QLatin1String buttonFrame("Frame2");
inline constexpr QLatin1String quickUpdate("Command1");
inline constexpr QLatin1String updatePage1("Command2");
inline constexpr QLatin1String updatePage2("Command3");
inline constexpr QLatin1String exit("CommandExit");
inline constexpr QLatin1String author("Author");
// Out of view: the addresses the three buttons open.
inline constexpr QLatin1String quickUpdateAddress("Text1");
inline constexpr QLatin1String updatePage1Address("Text2");
inline constexpr QLatin1String updatePage2Address("Text3");
inline constexpr QLatin1String credits("info");
} // namespace updater

} // namespace objectnames
