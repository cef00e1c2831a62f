// The sample old document of the qxwsample tool loads, and what it holds comes out as written.

#include <gtest/gtest.h>

#include "app/ModelSetup.h"
#include "document/CKTDoc.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/ValuePrinters.h"

namespace {

TEST(SampleDocument, LoadsAsWritten) {
  testsupport::TempFolder folder;
  qxtools::WriteSampleDocument(folder.Join("sample.qxw"));
  // Opened as the converter opens it.
  RegisterModelClasses(PersistentClasses());
  CKTDoc doc;
  InstallModel(doc);
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("sample.qxw")));

  // Print options: the whole block, an A4 landscape page.
  ASSERT_EQ(doc.m_nPrintOptionSize, 224);
  EXPECT_EQ(doc.m_pPrintOption[0], 220);
  EXPECT_EQ(doc.m_pPrintOption[4], 'S');
  EXPECT_EQ(doc.m_pPrintOption[80], 2);
  EXPECT_EQ(doc.m_pPrintOption[82], 9);
  doc.UpdateOrientation();
  EXPECT_EQ(doc.m_nOrientation, 1);

  const CViewOption& view = doc.m_ViewOption;
  EXPECT_EQ(view.m_bGrid, 1);
  EXPECT_EQ(view.m_crGridColor, RGB(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(view.m_nHandleSize, 4);
  EXPECT_EQ(view.m_bSnapToGrid, 1);
  EXPECT_EQ(view.m_szGridSize.cx, 200);
  EXPECT_EQ(view.m_szGridSize.cy, 150);
  EXPECT_EQ(view.m_nUnit, 2);
  EXPECT_EQ(view.m_strName, u"Millimetre");
  EXPECT_EQ(view.m_strUserAbbrev, u"mm");
  EXPECT_EQ(view.m_dUserFactor, static_cast<double>(0.1f));
  EXPECT_EQ(view.m_nLastPage, 2);
  EXPECT_EQ(view.m_nSelMove, 25);
  EXPECT_EQ(view.m_rcLastViewRect.left, 20);
  EXPECT_EQ(view.m_rcLastViewRect.top, 40);
  EXPECT_EQ(view.m_rcLastViewRect.right, 220);
  EXPECT_EQ(view.m_rcLastViewRect.bottom, 440);

  const CPropertySection* summary = doc.m_pSummaryInfo->GetSummarySection();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetCodePage(), 1252u);
  EXPECT_EQ(summary->GetText(PID_TITLE), u"Sample report");
  EXPECT_EQ(summary->GetText(PID_AUTHOR), u"Korrin-Tal Software");
  // 2003-04-05 06:07:08 UTC.
  EXPECT_EQ(doc.GetCreationFileTime(), 126939964280000000u);

  EXPECT_EQ(doc.m_nPageCount, 1);
}

}  // namespace
