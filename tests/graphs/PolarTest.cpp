// Polar diagrams: the defaults and their XML, both old versions, and the polar data source.

#include <gtest/gtest.h>

#include <string>

#include "GraphKindsTestSupport.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTPolar.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;
using qxtools::PolarForm;

// Writes the form through WritePolarObject and loads the result into doc; form must outlive the
// call.
CKTPolar* LoadPolar(CKTDoc& doc, const PolarForm& form) {
  return graphtest::LoadKind<CKTPolar>(doc, [&form](ArchiveWriter& w) { qxtools::WritePolarObject(w, form); });
}

TEST(Polar, NewDiagramDefaultsAndXml) {
  CKTPolar polar;
  EXPECT_EQ(polar.GetObjectType(), DrawObjType::kPolar);
  const std::string text = testsupport::XMLText(polar);
  // A new diagram differs from the common defaults only in three main-axis values. Its one key of
  // its own, zerodirection, holds zero.
  EXPECT_EQ(text, graphtest::NewKindDocument(
                      {{"mainaxis", Element(1, "mainaxis",
                                            graphtest::AxisLines(2, {{"axismaximum", "0x0000000000807640"},
                                                                     {"axisinterval", "0x0000000000002E40"},
                                                                     {"lastmajor", "0x0000000000907540"}}))}},
                      Line(1, "zerodirection", graphtest::kZero)));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDoc doc;
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTPolar>(), &doc), text);
}

TEST(Polar, FactoryAndDataSourcesAreOfItsKind) {
  testsupport::ModelClasses();
  CKTDoc doc;
  CObjectStore& store = doc.GetObjectStore();
  auto* made = DynamicDowncast<CKTPolar>(CreateObjectByType(store, DrawObjType::kPolar));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(DynamicDowncast<CKTPolarDataSource>(made->CreateDataSource(store)), nullptr);
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTPolar")->schema, 0u);
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTPolarDataSource")->schema, VERSIONABLE_SCHEMA);

  // A hand-built archive puts a CKTRadialAxis in the axis array and a CKTPolarDataSource in the
  // data array. Each must load as that class by name and round-trip through XML unchanged.
  PolarForm form;
  form.graph.axes = [](ArchiveWriter& w) {
    qxtools::AxisForm axis;
    axis.id = 2;
    w.Count(1);
    qxtools::WriteAxisObject(w, axis, "CKTRadialAxis");
  };
  form.graph.dataSources = [](ArchiveWriter& w) {
    const qxtools::DataSourceForm source;
    w.Count(1);
    qxtools::WriteDataSourceObject(w, source, "CKTPolarDataSource");
  };
  CKTPolar* polar = LoadPolar(doc, form);
  ASSERT_NE(polar, nullptr);
  EXPECT_EQ(polar->m_axisArray.at(0)->GetRuntimeClass(), RuntimeClassOf<CKTRadialAxis>());
  EXPECT_EQ(polar->m_dataArray.at(0)->GetRuntimeClass(), RuntimeClassOf<CKTPolarDataSource>());
  const std::string text = testsupport::XMLText(*polar);
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTPolar>(), &doc), text);
}

TEST(Polar, Version1StoresAFloatAndVersion2ADouble) {
  struct Case {
    int32_t version;
    double stored, expected;
  };
  // The version-1 cases store through a float; the version-2 cases store the double whole.
  const Case cases[] = {{1, 90.0, 90.0}, {1, 0.1, 0.1}, {2, 0.1, 0.1}, {2, -45.5, -45.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PolarForm form;
    form.version = c.version;
    form.zeroDirection = c.stored;
    CKTDoc doc;
    CKTPolar* polar = LoadPolar(doc, form);
    ASSERT_NE(polar, nullptr);
    // Version 1 widens to 7 digits.
    EXPECT_DOUBLE_EQ(polar->m_dZeroDirection, c.expected);
    // Exact equality is required only for version 2, where the stored double is read back bit for
    // bit.
    if (c.version == 2) {
      EXPECT_EQ(polar->m_dZeroDirection, c.expected);
    }
  }
  // Versions 0 and 3 lie just outside the readable 1 and 2.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WritePolarObject, {0, 3}, {1, 2});
}

}  // namespace
