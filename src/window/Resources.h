#pragma once
// Command ids and texts of the main window, its dialogs and its status bar.

#include <string_view>

namespace resources {

// The application's title, also the title of its windows.
constexpr std::u16string_view kApplicationTitle = u"Velmorph";

// Conversion commands of the "Home" tab, with the prompts the status bar shows for them.
constexpr int ID_CONVERT_DOC = 32771;
constexpr int ID_CONVERT_FOLDERS = 32772;
constexpr int ID_CONVERT_DOC2 = 32773;
constexpr int ID_CONVERT_TEMPLATE = 32774;
constexpr int ID_APP_ABOUT = 57664;

struct CommandText {
  int id;
  std::u16string_view text;
  std::u16string_view prompt;
};
// In the order of the "Conversion" group; a separator follows the second.
constexpr CommandText kConversionCommands[] = {
    {ID_CONVERT_DOC, u"Convert Document", u"Convert a document from QXW to QX3 same folder"},
    {ID_CONVERT_DOC2, u"Convert Document Select Dest.", u"Convert a document from QXW to QX3 other folder"},
    {ID_CONVERT_FOLDERS, u"Convert Folders", u"Convert all documents in a folder from QXW to QX3"},
    {ID_CONVERT_TEMPLATE, u"Convert Template", u"Convert template"},
};

// Looks: the "Style" menu offers the last five; the frame handles the whole range.
constexpr int ID_VIEW_APPLOOK_FIRST = 205;
constexpr int ID_VIEW_APPLOOK_OFF_2007_BLUE = 215;
constexpr int ID_VIEW_APPLOOK_WINDOWS_7 = 219;
constexpr int ID_VIEW_APPLOOK_LAST = 219;

constexpr std::u16string_view kSelectFolderToConvert = u"Select folder to convert";     // string 32755
constexpr std::u16string_view kSelectDestinationFolder = u"Select destination folder";  // string 32765

// The status bar's two panes.
constexpr std::u16string_view kPane1 = u"Pane 1";
constexpr std::u16string_view kPane2 = u"Pane 2";

}  // namespace resources
