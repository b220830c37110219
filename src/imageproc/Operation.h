#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Document.h"
#include "core/ImageBuffer.h"
#include "core/Progress.h"
#include "core/RowSource.h"
#include "core/Selection.h"
#include "imageproc/Clipboard.h"

namespace vtl {

// The kinds of value an operation takes.
enum class ParamType {
    Integer,           // whole number in [min, max]
    Number,            // decimal number in [min, max]
    Flag,              // on when its word (choices[0]) is given on the command line
    Choice,            // one of `choices`, held as its index
    Color,             // R,G,B on the command line
    Text,              // the rest of the argument, commas included
    ClipboardPicture,  // command line only: a file whose picture stands on the clipboard
    Picture,           // another picture; on the command line the path of its file
};

struct ParamSpec {
    std::string key;    // "angle"
    std::string label;  // the command line's placeholder: "ANGLE"
    ParamType type = ParamType::Integer;
    double min = 0, max = 0;
    std::string defaultValue;          // in command-line form
    std::vector<std::string> choices;  // Choice: the names; Flag: its word
    bool optional = false;             // may be left off the end of the command line
    // A word that stands for a number ("auto" for -1).
    std::string alias;
    double aliasValue = 0;
    // Set by the dialog only: not on the command line, where its default holds.
    bool guiOnly = false;
    // Text only: a further check of the value; returns an error text, empty when good.
    std::function<std::string(const std::string&)> check;
};

// Typed parameter values, by key.
class ParamValues {
public:
    long long integer(const std::string& key) const;
    double number(const std::string& key) const;
    bool flag(const std::string& key) const { return number(key) != 0; }
    int choice(const std::string& key) const { return static_cast<int>(integer(key)); }
    TColor color(const std::string& key) const { return static_cast<TColor>(integer(key)); }
    const std::string& text(const std::string& key) const;
    bool has(const std::string& key) const { return numbers_.count(key) || texts_.count(key); }

    void set(const std::string& key, double v) { numbers_[key] = v; }
    void setText(const std::string& key, std::string v) { texts_[key] = std::move(v); }
    // A Picture parameter's picture, shared so that copies of the values stay cheap.
    void setPicture(const std::string& key, std::shared_ptr<const TImageBuffer> p) { pictures_[key] = std::move(p); }
    const TImageBuffer* picture(const std::string& key) const;

    friend bool operator==(const ParamValues&, const ParamValues&) = default;

private:
    std::map<std::string, double> numbers_;
    std::map<std::string, std::string> texts_;
    std::map<std::string, std::shared_ptr<const TImageBuffer>> pictures_;
};

// Pixel formats an operation accepts; on any other it does nothing.
enum FormatSet : unsigned { kAcceptsRgb24 = 1u, kAcceptsBw1 = 2u, kAcceptsAny = ~0u };
bool acceptsFormat(unsigned formats, PixelFormat f);

// How the registry's apply treats an operation.
enum OperationPolicy : unsigned {
    kSavesUndo = 1u,         // a full copy goes to the undo store first
    kSelectionLimited = 2u,  // processes the selection's box, written back through the mask
    kResetsProgress = 4u,    // the progress bar goes back to 0 when it returns
    kRunsLong = 8u,          // the interface runs it off its thread
    kUsesClipboard = 16u,    // needs the clipboard (and so the interface thread)
};

enum class OperationKind {
    ChangesPicture,  // changes the document's picture in place (or replaces it)
    MakesDocuments,  // produces pictures for new documents
    Reports,         // produces a result to show or print
    DocumentCommand, // acts on the document itself (Undo)
};

// What one run of an operation sees and gives back.
struct OperationRun {
    OperationRun(TImageBuffer& image, TSelection* selection, TColor background, const ParamValues& params,
                 ProgressFn progress, TClipboard* clipboard = nullptr, Document* document = nullptr)
        : image(image), selection(selection), background(background), params(params), progress(std::move(progress)),
          clipboard(clipboard), document(document) {}

    TImageBuffer& image;           // the picture (or the selection's box) to change or replace
    TSelection* selection;         // the document's selection, for operations that use it themselves
    TColor background;             // the document's background colour
    const ParamValues& params;
    ProgressFn progress;
    TClipboard* clipboard;
    Document* document;            // DocumentCommand only
    bool changed = true;           // set false when the operation found nothing to do
    bool notify = true;            // false: the undo state is kept but the picture stayed as it was
    std::string undoCaption;       // overrides the registered caption when set
    std::vector<TImageBuffer> outputs;  // MakesDocuments
    std::vector<std::string> outputNames;
    std::string report;                 // Reports
};

// A menu command that applies an operation with some parameters fixed
// (Horizontalflip1 is the flip with direction h).
struct CommandBinding {
    std::string action;                         // the menu action's objectName
    std::map<std::string, std::string> preset;  // key -> command-line form
};

struct Operation {
    std::string id;               // the main menu action's objectName ("Rotate1")
    std::string step;             // the command-line step ("--rotate"); empty: none
    std::string help;             // one line for --help
    std::string undoCaption;      // "Rotate"
    unsigned formats = kAcceptsRgb24 | kAcceptsBw1;
    unsigned policy = kSavesUndo;
    OperationKind kind = OperationKind::ChangesPicture;
    std::vector<ParamSpec> params;
    std::vector<CommandBinding> commands;  // empty: the one action named `id`
    std::function<void(OperationRun&)> run;
    // The same change a row at a time, for a command that reads, changes and
    // writes a picture without holding it whole (see RowSource): the rows of
    // the result, made from `src`'s as they are asked for, equal to what
    // `run` makes of the whole picture. Empty when the operation has no such
    // form. Only for ChangesPicture operations on a whole picture.
    std::function<std::unique_ptr<RowSource>(std::unique_ptr<RowSource> src, const ParamValues& params,
                                             TColor background)>
        rows;

    const ParamSpec* param(const std::string& key) const;
    // The command-line form of the parameters: "ANGLE[,interpolate]".
    std::string argumentHelp() const;
};

// Every operation of the program, each defined once.
class OperationRegistry {
public:
    // Throws std::logic_error on a second operation of the same id or step.
    void add(Operation op);
    const Operation* find(const std::string& id) const;
    const Operation* findStep(const std::string& step) const;
    // The operation and preset that a menu action stands for.
    const Operation* findCommand(const std::string& action, const CommandBinding** binding = nullptr) const;
    const std::vector<std::unique_ptr<Operation>>& all() const { return ops_; }

private:
    std::vector<std::unique_ptr<Operation>> ops_;
};

// The program's registry, filled on first use by the families' registration
// functions (explicit calls: static libraries drop self-registering objects).
const OperationRegistry& operations();

// The families.
void registerEditOperations(OperationRegistry& r);
void registerGeometryOperations(OperationRegistry& r);
void registerColorOperations(OperationRegistry& r);
void registerMergeOperations(OperationRegistry& r);
void registerAnalysisOperations(OperationRegistry& r);
void registerEffectOperations(OperationRegistry& r);
void registerDistortOperations(OperationRegistry& r);

// Parameter text handling shared by the command line and the dialogs.
// Sets one value from its command-line text; returns an error text, empty on success.
std::string parseParam(const ParamSpec& spec, const std::string& text, ParamValues& out);
// The defaults of every parameter, with a binding's preset over them.
ParamValues defaultParams(const Operation& op, const CommandBinding* binding = nullptr);
// Parses a whole command-line argument ("30,interpolate") into values over the
// defaults. Returns an error text, empty on success.
std::string parseArguments(const Operation& op, const std::string& argument, ParamValues& out);
// Parses "KEY=VALUE,KEY=VALUE..." into values over the defaults; unknown keys,
// keys the dialog alone sets and bad values are errors. Returns an error text,
// empty on success.
std::string parseKeyValues(const Operation& op, const std::string& text, ParamValues& out);

}  // namespace vtl
