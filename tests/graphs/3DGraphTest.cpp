// The 3-D bases: vectors, the interpolation grid, the 3-D graph's members and the 3-D data
// source's XML.

#include <gtest/gtest.h>

#include <string>

#include "GraphsTestSupport.h"
#include "graphs/CKT3DGraph.h"
#include "graphs/KTVector3D.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using qxtools::ArchiveWriter;

// Gives the tests an object of the CKT3DGraph base to inspect.
class Some3DGraph : public CKT3DGraph {};
// The using-declaration sits under public, so tests can call ReadGridPart with any own version.
class Some3DDataSource : public CKT3DDataSource {
 public:
  using CKT3DDataSource::ReadGridPart;
};

TEST(Vector3D, OldFormWidensAndXmlWritesThreeDoubles) {
  ArchiveWriter w;
  // The old binary form holds three 4-byte floats, read as x, y and z in that order.
  w.Float(0.8f).Float(-20.0f).Float(1e-3f);
  KT_VECTOR3D vector;
  graphtest::ReadWith(w, [&vector](CArchive& ar) { SerializeVector3D(vector, ar); });
  // Widened to 7 significant digits (the float's exact value would be 0.800000011920929).
  EXPECT_DOUBLE_EQ(vector.x, 0.8);
  EXPECT_DOUBLE_EQ(vector.y, -20.0);
  EXPECT_DOUBLE_EQ(vector.z, 0.001);

  vector = {0.5, 1.0, 0.0};
  // Each component is written as a 0x-prefixed hex line under the node named by the third
  // argument. Reading the same text back gives 0.5 and 1.0 exactly.
  const std::string text =
      testsupport::XMLText([&vector](CKTAXMLArchive& ar) { SerializeVector3DXMLNode(vector, ar, "lightpos"); });
  EXPECT_EQ(text,
            testsupport::DocumentText(Element(1, "lightpos",
                                              Line(2, "x", "0x000000000000E03F") + Line(2, "y", "0x000000000000F03F") +
                                                  Line(2, "z", "0x0000000000000000"))));
  KT_VECTOR3D read;
  testsupport::ReadXML(text, [&read](CKTAXMLArchive& ar) { SerializeVector3DXMLNode(read, ar, "lightpos"); });
  EXPECT_EQ(read.x, 0.5);
  EXPECT_EQ(read.y, 1.0);
}

TEST(ThreeDGraph, BaseMembersAndColourScale) {
  Some3DGraph graph;
  EXPECT_TRUE(graph.Is3DGraph());
  EXPECT_EQ(graph.GetColorScale(), &graph.m_colorScale);
  EXPECT_EQ(graph.m_nThdFlags, 1);
  EXPECT_EQ(graph.m_bMainHoriz, 1);
  EXPECT_EQ(graph.m_colorAxis.GetRuntimeClass(), RuntimeClassOf<CKTColAxis>());
  // The colour axis is a CKTColAxis member owned by the graph, with the same overall offset of 80
  // that AxisTest expects of a new CKTColAxis.
  EXPECT_EQ(graph.m_colorAxis.m_pOwner, &graph);
  EXPECT_EQ(graph.m_colorAxis.m_nOverallOffset, 80);
  EXPECT_EQ(graph.m_colorScale.m_items.size(), 2u);
}

// The keys after the data source's, of a new 3-D data source, with the threshold given.
std::string GridLines(const std::string& left, const std::string& right, const std::string& cmapFlags,
                      const std::string& threshold) {
  // Only left, right, cmapflags and threshold vary between callers; the other keys are those of a
  // new source.
  return Line(2, "xgrid", "50") + Line(2, "ygrid", "50") + Line(2, "gridmode", "0") +
         Line(2, "invdistpower", "0x000000A09999C93F") + Line(2, "left", left) + Line(2, "right", right) +
         Line(2, "top", "0x000000000000F03F") + Line(2, "bottom", "0x0000000000000000") +
         Line(2, "cmapflags", cmapFlags) + Line(2, "threshold", threshold);
}

TEST(ThreeDDataSource, NewOneWritesTheGridAfterTheDataSource) {
  Some3DDataSource source;
  const std::string text = testsupport::XMLText([&source](CKTAXMLArchive& ar) {
    // The node scope opens the datasource element around SerializeXML, whose lines therefore sit
    // two tabs deep.
    CKTAXMLNodeScope node(ar, "datasource");
    source.SerializeXML(ar);
  });
  EXPECT_EQ(text, testsupport::DocumentText(
                      Element(1, "datasource",
                              graphtest::DataSourceLines(2) +
                                  GridLines("0x0000000000000000", "0x000000000000F03F", "3", "0x0000000000000000"))));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
}

TEST(ThreeDDataSource, GridPartOfEachOwnVersion) {
  struct Case {
    int32_t ownVersion;
    ArchiveWriter bytes;
    double left, right, bottom, threshold;
    uint32_t cmapFlags;
  };
  // In reading order: xgrid 10, ygrid 20, gridmode 1, invdistpower 0.5, then the floats 0.1, 0.9,
  // 0.8 and 0.2, of which left, right and bottom take the first, second and last, then cmapflags
  // 7.
  const auto grid = [](ArchiveWriter w) {
    return w.Long(10).Long(20).Long(1).Float(0.5f).Float(0.1f).Float(0.9f).Float(0.8f).Float(0.2f).DWord(7);
  };
  // Own version 0 reads no bytes and leaves left 1.0, right 0, threshold 0 and flags 3. Version 1
  // stores no threshold and ends with it equal to bottom, 0.2. Version 2 reads one more float,
  // 0.3, as the threshold.
  const Case cases[] = {
      {0, ArchiveWriter(), 1.0, 0.0, 0.0, 0.0, 3},
      {1, grid(ArchiveWriter()), 0.1, 0.9, 0.2, 0.2, 7},
      {2, grid(ArchiveWriter()).Float(0.3f), 0.1, 0.9, 0.2, 0.3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownVersion);
    Some3DDataSource dataSource;
    graphtest::ReadWith(c.bytes, [&](CArchive& ar) { dataSource.ReadGridPart(ar, c.ownVersion); });
    EXPECT_DOUBLE_EQ(dataSource.m_grid.m_dLeft, c.left);
    EXPECT_DOUBLE_EQ(dataSource.m_grid.m_dRight, c.right);
    EXPECT_DOUBLE_EQ(dataSource.m_grid.m_dBottom, c.bottom);
    EXPECT_DOUBLE_EQ(dataSource.m_dThreshold, c.threshold);
    EXPECT_EQ(dataSource.m_grid.m_dwCMapFlags, c.cmapFlags);
    if (c.ownVersion > 0) {
      EXPECT_EQ(dataSource.m_grid.m_nXGrid, 10);
      EXPECT_EQ(dataSource.m_grid.m_nGridMode, 1);
      EXPECT_EQ(dataSource.m_grid.m_dInvDistPower, 0.5);
    }
  }
}

}  // namespace
