#pragma once
#include <string>

namespace vtl {

// The nine places of the picture in the available area, row by row.
enum class TPrintPosition { TopLeft, TopCenter, TopRight, CenterLeft, Center, CenterRight, BottomLeft, BottomCenter, BottomRight };
constexpr int kPrintPositionCount = 9;

enum class TPrintSizeMode { Normal, FitToPage, StretchToPage, SpecifiedSize };
constexpr int kPrintSizeModeCount = 4;

// What the print dialog and the preview window set; every opening starts
// from these defaults. Lengths in inches.
struct TPrintSettings {
    TPrintPosition position = TPrintPosition::Center;
    TPrintSizeMode sizeMode = TPrintSizeMode::FitToPage;
    double marginTop = 1;
    double marginLeft = 1;
    double marginRight = 1;
    double marginBottom = 1;
    double width = 6;   // specified size
    double height = 4;
    double gamma = 1;
};

// Reads a box's text as a decimal number: when it does not read, its first
// comma becomes a point (or, without a comma, its first point a comma) and it
// is read again; text that still does not read gives `fallback` (0 for
// margins, 1 for sizes and gamma).
double readPrintNumber(const std::string& text, double fallback);

// Paper sizes by name (letter, legal, tabloid, a3, a4, a5, b4, b5, executive),
// in inches; false for an unknown name. Names are compared case-insensitively.
bool paperSize(const std::string& name, double& widthInches, double& heightInches);
// "letter, legal, ..." for messages.
std::string paperNames();

// Names of the positions and size modes on the command line ("center",
// "fit", ...); parsing compares case-insensitively.
const char* printPositionName(TPrintPosition p);
bool printPositionFromName(const std::string& name, TPrintPosition& out);
const char* printSizeModeName(TPrintSizeMode m);
bool printSizeModeFromName(const std::string& name, TPrintSizeMode& out);

}  // namespace vtl
