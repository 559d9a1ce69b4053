/*
 * Checks that clipboard text passes through whichever window system is installed, and that style
 * colours resolve to the system's.
 */
#include "ui/Clipbrd.h"

#include <gtest/gtest.h>

#include "ui/HeadlessWindows.h"
#include "ui/Themes.h"

namespace {

using namespace vcl;

TEST(Clipboard, TextGoesThroughTheWindowSystemAndFailsClearlyWithoutOne) {
  {
    // The inner scope removes the null window system again before the headless one is installed.
    TScopedWindowSystem none(nullptr);
    EXPECT_THROW(Clipboard()->AsText(), EClipboardException);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_UNICODETEXT));
  }
  THeadlessWindowSystem ws;
  TScopedWindowSystem installed(&ws);
  // Nothing has been stored yet, so the same query after Clear must give the same answer.
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  Clipboard()->SetAsText(u"Příliš žluťoučký kůň");
  EXPECT_EQ(Clipboard()->AsText(), u"Příliš žluťoučký kůň");
  EXPECT_TRUE(Clipboard()->HasFormat(CF_UNICODETEXT));
  EXPECT_FALSE(Clipboard()->HasFormat(2));
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
}

TEST(StyleServices, TheSystemStyleIsActiveAndColoursComeFromTheSystem) {
  EXPECT_TRUE(StyleServices()->Enabled());
  EXPECT_TRUE(StyleServices()->IsSystemStyle());
  EXPECT_FALSE(TStyleManager::IsCustomStyleActive());
  EXPECT_EQ(StyleServices()->GetSystemColor(clBtnFace), static_cast<TColor>(0xF0F0F0));
  // A plain colour passes through unchanged; only system colours such as clBtnFace are looked up.
  EXPECT_EQ(StyleServices()->GetSystemColor(clRed), clRed);
  EXPECT_EQ(StyleServices()->GetStyleColor(scButtonNormal), static_cast<TColor>(0xF0F0F0));
  EXPECT_EQ(StyleServices()->GetStyleFontColor(sfButtonTextDisabled), static_cast<TColor>(0x6D6D6D));
}

}  // namespace
