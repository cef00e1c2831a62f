#include "window/ApplicationLooks.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "window/Resources.h"

namespace {

struct Look {
  int id;
  std::u16string_view name;
  const char* style;
  // Window, button, highlight, window text; 0 keeps the style's own palette.
  QRgb window, button, highlight, text;
};

// The managers of the range, each by the Qt style and colours closest to it.
constexpr Look kLooks[] = {
    {205, u"", "Fusion", 0, 0, 0, 0},                               // the library's default
    {206, u"", "Windows", 0xF7F6F2, 0xEEEDE5, 0x316AC5, 0x000000},  // Office XP
    {207, u"", "Windows", 0, 0, 0, 0},                              // Windows
    {208, u"", "Fusion", 0xE3EFFF, 0xC3DAF9, 0x316AC5, 0x000000},   // Office 2003
    {209, u"", "Windows", 0xF5F4EA, 0xECE9D8, 0x316AC5, 0x000000},  // Visual Studio 2005
    {210, u"", "Fusion", 0xE9ECEE, 0xDBE1EB, 0x3399FF, 0x000000},   // Visual Studio 2008
    {215, u"Office 2007 (Blue Style)", "Fusion", 0xDFE9F5, 0xC4D8F0, 0x3C7FB1, 0x15428B},
    {216, u"Office 2007 (Black Style)", "Fusion", 0x535353, 0x3B3B3B, 0x8C8C8C, 0xFFFFFF},
    {217, u"Office 2007 (Silver Style)", "Fusion", 0xEEF0F3, 0xDDE1E7, 0x6E7C91, 0x4C535C},
    {218, u"Office 2007 (Aqua Style)", "Fusion", 0xE3EEF0, 0xC9DDE1, 0x4A8694, 0x1F4F5A},
    {219, u"Windows 7", "Fusion", 0, 0, 0, 0},
};

// The Office 2007 manager's colour style, kept when an id without a style of its own comes.
int g_office2007Style = resources::ID_VIEW_APPLOOK_OFF_2007_BLUE;

const Look* FindLook(int id) {
  for (const Look& look : kLooks)
    if (look.id == id) return &look;
  return nullptr;
}

// Half-way from the text to the ground it stands on: greyed.
QColor Greyed(const QColor& text, const QColor& ground) {
  return QColor((text.red() + ground.red()) / 2, (text.green() + ground.green()) / 2,
                (text.blue() + ground.blue()) / 2);
}

QPalette PaletteOf(const Look& look, QStyle& style) {
  QPalette palette = style.standardPalette();
  if (look.window == 0) return palette;
  const QColor window(look.window), button(look.button), text(look.text);
  const QColor baseText = text.lightness() > 128 ? QColor(Qt::white) : QColor(Qt::black);
  const QColor base = text.lightness() > 128 ? QColor(0x2B2B2B) : QColor(Qt::white);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::Highlight, QColor(look.highlight));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, baseText);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  // Each colour above was set for every state: disabled commands would look live.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, Greyed(text, window));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, Greyed(text, button));
  palette.setColor(QPalette::Disabled, QPalette::Text, Greyed(baseText, base));
  return palette;
}

}  // namespace

std::u16string_view LookName(int id) {
  const Look* look = FindLook(id);
  return look != nullptr ? look->name : std::u16string_view();
}

void ApplyLook(int id) {
  const Look* look = FindLook(id);
  if (look == nullptr) {
    look = FindLook(g_office2007Style);
  } else if (id >= resources::ID_VIEW_APPLOOK_OFF_2007_BLUE && id < resources::ID_VIEW_APPLOOK_WINDOWS_7) {
    g_office2007Style = id;
  }
  QStyle* style = QStyleFactory::create(QString::fromLatin1(look->style));
  if (style == nullptr) return;
  QApplication::setStyle(style);  // the application owns it from here
  QApplication::setPalette(PaletteOf(*look, *style));
}
