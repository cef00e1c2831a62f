// The sample old document of the qxwsample tool loads, and what it holds comes out as written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/ModelSetup.h"
#include "document/CKTCntrItem.h"
#include "document/CKTDoc.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/ValuePrinters.h"

namespace {

// Writes the qxwsample document into a temporary folder and opens it on a fresh CKTDoc through
// OnOpenDocument, after registering the persistent model classes and installing the model. It then
// checks each part the open fills in: print and view options, summary information, pictures, the
// OLE item, weighting and reference curves, the three exposure databases, the compare table and
// the XML-export definition. Sizes and pointers are guarded with ASSERT before they are indexed or
// dereferenced, so a short list or a null stops the test instead of reading past it.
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
  // Only single bytes of the 224-byte block are spot-checked, since the block is held as raw bytes
  // and indexed directly.
  EXPECT_EQ(doc.m_pPrintOption[0], 220);
  EXPECT_EQ(doc.m_pPrintOption[4], 'S');
  EXPECT_EQ(doc.m_pPrintOption[80], 2);
  EXPECT_EQ(doc.m_pPrintOption[82], 9);
  // m_nOrientation is checked only after UpdateOrientation has been called on the loaded document.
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
  // The user factor is stored in single precision, so the loaded double equals 0.1f widened, not
  // the double 0.1.
  EXPECT_EQ(view.m_dUserFactor, static_cast<double>(0.1f));
  EXPECT_EQ(view.m_nLastPage, 2);
  EXPECT_EQ(view.m_nSelMove, 25);
  // These are twice the stored values, as the view option tests show for the version 3 form.
  EXPECT_EQ(view.m_rcLastViewRect.left, 20);
  EXPECT_EQ(view.m_rcLastViewRect.top, 40);
  EXPECT_EQ(view.m_rcLastViewRect.right, 220);
  EXPECT_EQ(view.m_rcLastViewRect.bottom, 440);

  // The ASSERT below stops the test before a null section would be dereferenced.
  const CPropertySection* summary = doc.m_pSummaryInfo->GetSummarySection();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->GetCodePage(), 1252u);
  EXPECT_EQ(summary->GetText(PID_TITLE), u"Sample report");
  EXPECT_EQ(summary->GetText(PID_AUTHOR), u"Korrin-Tal Software");
  // 2003-04-05 06:07:08 UTC.
  EXPECT_EQ(doc.GetCreationFileTime(), 126939964280000000u);

  EXPECT_EQ(doc.m_nPageCount, 2);

  // The pictures: a bitmap gains its file header, the other types come as stored.
  ASSERT_EQ(doc.m_Pictures.m_list.size(), 4u);
  // The next picture ID, 8, lies above ID 7 of the third picture.
  EXPECT_EQ(doc.m_Pictures.m_nNextID, 8);
  // Indexes 0 to 3 hold the bitmap, the JPEG, the metafile and the TIFF picture.
  CStreamObj& bitmap = *doc.m_Pictures.m_list[0];
  EXPECT_EQ(bitmap.m_strName, u"Logo");
  const std::string packed = qxtools::sample::BitmapPicture();
  // The expected file is a 14-byte header, the letters BM and 12 further bytes, followed by the
  // packed bitmap exactly as the sample writes it.
  std::string file = std::string("BM") + std::string("\x3A\0\0\0\0\0\0\0\x36\0\0\0", 12) + packed;
  // ReadPictureData takes the document's root storage, from which the picture's bytes are read.
  EXPECT_EQ(bitmap.ReadPictureData(*doc.GetRootStorage()), std::vector<uint8_t>(file.begin(), file.end()));
  const std::string jpeg = qxtools::sample::JpegPicture();
  EXPECT_EQ(doc.m_Pictures.m_list[1]->ReadPictureData(*doc.GetRootStorage()),
            std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
  CStreamObj& metafile = *doc.m_Pictures.m_list[2];
  EXPECT_EQ(metafile.m_strName, u"Plan");
  EXPECT_EQ(metafile.m_dwID, 7u);
  const std::string emf = qxtools::sample::MetafilePicture();
  EXPECT_EQ(metafile.ReadPictureData(*doc.GetRootStorage()), std::vector<uint8_t>(emf.begin(), emf.end()));
  CStreamObj& tiff = *doc.m_Pictures.m_list[3];
  EXPECT_EQ(tiff.m_nType, CStreamObj::TIFF);
  const std::string tif = qxtools::sample::TiffPicture();
  EXPECT_EQ(tiff.ReadPictureData(*doc.GetRootStorage()), std::vector<uint8_t>(tif.begin(), tif.end()));

  // The OLE item, whose object stays unloaded.
  ASSERT_EQ(doc.GetDocItems().size(), 1u);
  // DynamicDowncast gives null when the item is not a CKTCntrItem, which the next ASSERT catches.
  const auto* item = DynamicDowncast<CKTCntrItem>(doc.GetDocItems()[0]);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_dwItemNumber, 1u);
  EXPECT_EQ(item->m_dwDrawAspect, 1u);
  EXPECT_EQ(item->m_nLastOleError, 0);
  // The next item number is one above the only item's number, 1.
  EXPECT_EQ(doc.GetNextItemNumber(), 2u);

  ASSERT_EQ(doc.m_arrWeightCurves.GetSize(), 1u);
  const CWeightCurve& weighting = *doc.m_arrWeightCurves.GetAt(0);
  EXPECT_EQ(weighting.m_strSourceName, u"Curve1");
  EXPECT_EQ(weighting.m_strName, u"A");
  EXPECT_EQ(weighting.m_strAbbrev, u"dB(A)");
  ASSERT_EQ(weighting.m_arrPoints.size(), 3u);
  // Compared with the float literal -70.4f rather than the double -70.4.
  EXPECT_EQ(weighting.m_arrPoints[0].y, -70.4f);
  ASSERT_EQ(doc.m_arrRefCurves.GetSize(), 1u);
  const CRefCurve& limits = *doc.m_arrRefCurves.GetAt(0);
  EXPECT_EQ(limits.m_strName, u"Limits");
  EXPECT_EQ(limits.m_arrValueNames, (std::vector<std::u16string>{u"Day", u"Night"}));
  // Widened from single precision: neighbours of the whole numbers.
  EXPECT_THAT(limits.m_arrXValues, testing::Pointwise(testing::DoubleEq(), std::vector<double>{28, 30, 32}));
  // Six Y values and six flags: two for each of the three X values, one per value name.
  EXPECT_THAT(limits.m_arrYValues,
              testing::Pointwise(testing::DoubleEq(), std::vector<double>{55, 50, 45, 45, 40, 35}));
  EXPECT_EQ(limits.m_arrFlags, (std::vector<int32_t>{0, 0, 0, 0, 1, 0}));

  // The exposure databases: noise, hand-arm and whole-body vibration.
  ASSERT_EQ(doc.m_LESPNoise.m_arrMansioni.size(), 1u);
  // The list holds base pointers; the unchecked cast reaches the noise task's times and
  // protectors.
  const auto& task = *static_cast<const CLESPMansioneRumore*>(doc.m_LESPNoise.m_arrMansioni[0]);
  EXPECT_EQ(task.m_strName, u"Welding workshop");
  EXPECT_EQ(task.m_arrMeasures, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(task.m_arrTimes, (std::vector<double>{2, 5.5}));
  // 7.5 is the sum of the two times, 2 and 5.5.
  EXPECT_EQ(task.m_dTotalTime, 7.5);
  ASSERT_EQ(task.m_Protectors.m_arrPPE.size(), 2u);
  EXPECT_EQ(task.m_Protectors.m_arrPPE[0].m_strName, u"Ear muffs");
  EXPECT_EQ(task.m_Protectors.m_arrPPE[0].m_dBetaFactor, 0.5);
  // The noise database keeps 3 classes and the whole-body one 2; the hand-arm count is not
  // checked.
  EXPECT_EQ(doc.m_LESPNoise.m_nNumClasses, 3);
  ASSERT_EQ(doc.m_LESPHandArm.m_arrMansioni.size(), 1u);
  EXPECT_EQ(doc.m_LESPHandArm.m_arrMansioni[0]->GetName(), u"Grinding");
  ASSERT_EQ(doc.m_LESPWholeBody.m_arrMansioni.size(), 1u);
  EXPECT_EQ(doc.m_LESPWholeBody.m_arrMansioni[0]->GetName(), u"Forklift driving");
  EXPECT_EQ(doc.m_LESPWholeBody.m_nNumClasses, 2);

  // One compare entry, tied to measure 1, with two items: the first checked by name, the second by
  // user name.
  ASSERT_EQ(doc.m_CompareTable.size(), 1u);
  EXPECT_EQ(doc.m_CompareTable[0]->m_dwMeasureID, 1u);
  ASSERT_EQ(doc.m_CompareTable[0]->m_Items.size(), 2u);
  EXPECT_EQ(doc.m_CompareTable[0]->m_Items[0]->m_strName, u"LAeq");
  EXPECT_EQ(doc.m_CompareTable[0]->m_Items[1]->m_strUserName, u"Peak");

  // The XML-export definition, its list A one group for each of the two pages.
  EXPECT_EQ(doc.m_XMLExport.m_strRootTag, u"report");
  EXPECT_EQ(doc.m_XMLExport.m_DocumentGroup.m_strTag, u"document");
  ASSERT_EQ(doc.m_XMLExport.m_GroupsA.size(), 2u);
  EXPECT_EQ(doc.m_XMLExport.m_GroupsA[0].m_strTag, u"page");
  EXPECT_EQ(doc.m_XMLExport.m_GroupsA[1].m_strTag, u"second");
  EXPECT_EQ(doc.m_XMLExport.m_Value.m_ValueCodes.size(), 1u);
}

}  // namespace
