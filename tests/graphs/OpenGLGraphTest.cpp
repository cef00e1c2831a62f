// OpenGL 3-D graphs: the defaults and their XML, the old forms of every version (the version-1
// flags word, the older texture field, the third axis's old unit), the texture picture's remap,
// and the OpenGL data source.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphKindsTestSupport.h"
#include "classlib/CException.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/CKTOpenGLGraph.h"
#include "lib/GraphKindForms.h"
#include "support/XMLTexts.h"

namespace {

using graphtest::Element;
using graphtest::Line;
using graphtest::Value;
using qxtools::ArchiveWriter;
using qxtools::OpenGLGraphForm;

// Builds a key whose element holds x, y and z lines one level deeper than the element itself. The
// lambda captures the name and the three texts by value, so the key can be rendered later at
// whatever depth KeyLines gives it.
graphtest::Key Vector(const std::string& name, const char* x, const char* y, const char* z) {
  return graphtest::Lines(name, [name, x, y, z](int d) {
    return Element(d, name, Line(d + 1, "x", x) + Line(d + 1, "y", y) + Line(d + 1, "z", z));
  });
}

// The keys of a new graph after the graph's, with some replaced.
std::string OpenGLLines(const graphtest::Replaced& replaced = {}) {
  // The shared zero and one texts keep these expected values in the same form as the other graph
  // kinds' expected XML.
  const char* zero = graphtest::kZero;
  const char* one = graphtest::kOne;
  // The expected text is compared whole, so these keys must stay in the order in which the graph
  // writes them. A key added to the graph's output must be added here at the same place.
  const std::vector<graphtest::Key> keys = {
      Value("projection", "0"),
      Value("angle", "0x0000000000804640"),
      Value("orthoscale", "0x000000803D0AE73F"),
      Vector("traslation", "0x000000403333E3BF", "0x000000A09999D9BF", zero),
      Vector("rotation", "0x00000000000034C0", "0x0000000000003E40", zero),
      Value("maxaxis", one),
      Vector("axislength", one, one, one),
      Vector("axisoffset", zero, zero, zero),
      Value("xplane", "1"),
      Value("yplane", "0"),
      Value("zplane", "0"),
      Value("lightning", "0"),
      Vector("lightpos", "0x000000000000E03F", "0x000000A09999E93F", one),
      Value("lightamb", "0x000000403333C33F"),
      Value("lightdif", "0x000000606666E63F"),
      Value("lightspec", one),
      Value("matamb", one),
      Value("matdif", one),
      Value("matspec", "0x000000A09999D93F"),
      Value("surfacemode", "0"),
      Value("texmapmode", "0"),
      Value("texmapres", "1"),
      Value("texmapx0", zero),
      Value("texmapy0", zero),
      Value("texmapx1", one),
      Value("texmapy1", one),
      Value("basemode", "1"),
      Value("wallmode", "0"),
      graphtest::Pen("wallpen"),
      Value("wallpencolor", "0,0,0"),
      Value("wallcolor", "255,255,255"),
      Value("thdflags", "5242880"),
      graphtest::Lines("colscale", [](int) { return graphtest::NewColorScaleLines("colscale"); }),
      graphtest::Lines("colaxis", [](int d) { return Element(d, "colaxis", graphtest::ColAxisLines(d + 1)); }),
      graphtest::Lines("zaxis", [](int d) { return Element(d, "zaxis", graphtest::AxisLines(d + 1)); })};
  // Renders the keys one level under the kind's element, with the entries named in replaced
  // swapped in.
  return graphtest::KeyLines(1, keys, replaced);
}

// The writer lambda captures form by reference, so the form must stay alive while LoadKind runs
// the writer and reads the archive back into doc.
CKTOpenGLGraph* LoadOpenGL(CKTDoc& doc, const OpenGLGraphForm& form) {
  return graphtest::LoadKind<CKTOpenGLGraph>(doc,
                                             [&form](ArchiveWriter& w) { qxtools::WriteOpenGLGraphObject(w, form); });
}

// A new graph must report its type and that it is 3-D. Its colour scale and z axis must be wired
// to the graph itself. Its XML must match the default keys exactly, and that text must come back
// unchanged after it is read into a second graph and written again.
TEST(OpenGLGraph, NewGraphDefaultsAndXml) {
  CKTOpenGLGraph graph;
  EXPECT_EQ(graph.GetObjectType(), DrawObjType::kOpenGLGraph);
  EXPECT_TRUE(graph.Is3DGraph());
  // GetColorScale must hand out the member scale itself, so edits through the pointer reach the
  // graph.
  EXPECT_EQ(graph.GetColorScale(), &graph.m_colorScale);
  // The z axis keeps a back-pointer to the graph that holds it, and a new graph already sets it.
  EXPECT_EQ(graph.m_zAxis.m_pOwner, &graph);
  const std::string text = testsupport::XMLText(graph);
  EXPECT_EQ(text, graphtest::NewKindDocument({}, OpenGLLines()));
  EXPECT_TRUE(testsupport::IsWellFormed(text));
  CKTDoc doc;
  // The second graph is made in the document's object store, so the read has a document to resolve
  // against.
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTOpenGLGraph>(), &doc), text);
}

// The class table is fetched before CreateObjectByType, the same order the other graph-kind tests
// keep.
TEST(OpenGLGraph, FactoryAndDataSourcesAreOfItsKind) {
  testsupport::ModelClasses();
  CObjectStore store;
  auto* made = DynamicDowncast<CKTOpenGLGraph>(CreateObjectByType(store, DrawObjType::kOpenGLGraph));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(DynamicDowncast<CKTOpenGLDataSource>(made->CreateDataSource(store)), nullptr);
  const CRuntimeClass* cls = testsupport::ModelClasses().Find("CKTOpenGLGraph");
  ASSERT_NE(cls, nullptr);
  // The graph itself has schema 0, and both classes must derive from the common graph and
  // data-source bases.
  EXPECT_EQ(cls->schema, 0u);
  EXPECT_EQ(cls->base, RuntimeClassOf<CKTGraph>());
  EXPECT_EQ(testsupport::ModelClasses().Find("CKTOpenGLDataSource")->base, RuntimeClassOf<CKTDataSource>());
}

// The newest form with values of its own.
OpenGLGraphForm NewestForm() {
  // Every field differs from the defaults in OpenGLLines, so a field that is skipped or read into
  // the wrong member shows up. The version is left at the form's default, which
  // Version6ReadsEveryField loads as version 6.
  OpenGLGraphForm form;
  form.projection = 1;
  form.angle = 30.0;
  form.orthoScale = 0.5;
  form.translation = {1.0, 2.0, 3.0};
  form.rotation = {4.0, 5.0, 6.0};
  form.maxAxis = 2.0;
  form.axisLength = {0.5, 0.25, 0.125};
  form.axisOffset = {0.25, 0.5, 0.75};
  form.xPlane = 0;
  form.yPlane = 1;
  form.zPlane = 1;
  form.lightning = 1;
  form.lightPos = {7.0, 8.0, 9.0};
  form.lightAmb = 0.25;
  form.lightDif = 0.5;
  form.lightSpec = 0.75;
  form.matAmb = 0.125;
  form.matDif = 1.5;
  form.matSpec = 2.5;
  form.surfaceMode = 2;
  form.textureImageId = 4;
  form.texMapMode = 1;
  form.texMapRes = 3;
  form.texMapX0 = 0.25;
  form.texMapY0 = 0.5;
  form.texMapX1 = 0.75;
  form.texMapY1 = 0.125;
  form.baseMode = 2;
  form.wallMode = 3;
  // A written pen width of 2 is expected back as 4 after the load.
  form.wallPen.width = 2;
  form.wallPen.color = 0x0000FF;
  form.wallColor = 0x00FF00;
  // 0x12 is written back as the decimal text 18.
  form.thdFlags = 0x12;
  form.scale.items = {{0.25, 0x0000FF}};
  form.colorAxis.id = 3;
  form.zAxis.id = 4;
  // Unit 3 survives only in versions 5 and 6. Up to version 4 the same stored 3 loads as unit 9.
  form.zAxis.unitId = 3;
  return form;
}

// Checks one component of each vector and every scalar group after a newest-form load. It then
// checks the thdflags and colscale keys in the written text, and that the text round-trips
// unchanged.
TEST(OpenGLGraph, Version6ReadsEveryField) {
  CKTDoc doc;
  CKTOpenGLGraph* graph = LoadOpenGL(doc, NewestForm());
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->m_nProjection, 1);
  EXPECT_DOUBLE_EQ(graph->m_dAngle, 30.0);
  EXPECT_DOUBLE_EQ(graph->m_dOrthoScale, 0.5);
  EXPECT_DOUBLE_EQ(graph->m_translation.z, 3.0);
  EXPECT_DOUBLE_EQ(graph->m_rotation.x, 4.0);
  EXPECT_DOUBLE_EQ(graph->m_dMaxAxis, 2.0);
  EXPECT_DOUBLE_EQ(graph->m_axisLength.z, 0.125);
  EXPECT_DOUBLE_EQ(graph->m_axisOffset.z, 0.75);
  EXPECT_EQ(graph->m_nXPlane, 0);
  EXPECT_EQ(graph->m_nZPlane, 1);
  EXPECT_EQ(graph->m_bLightning, 1);
  EXPECT_DOUBLE_EQ(graph->m_lightPos.y, 8.0);
  EXPECT_DOUBLE_EQ(graph->m_dLightAmb, 0.25);
  EXPECT_DOUBLE_EQ(graph->m_dMatSpec, 2.5);
  EXPECT_EQ(graph->m_nSurfaceMode, 2);
  EXPECT_EQ(graph->m_nTextureImageId, 4);
  EXPECT_EQ(graph->m_nTexMapMode, 1);
  EXPECT_EQ(graph->m_nTexMapRes, 3);
  EXPECT_DOUBLE_EQ(graph->m_dTexMapY1, 0.125);
  EXPECT_EQ(graph->m_nBaseMode, 2);
  EXPECT_EQ(graph->m_nWallMode, 3);
  EXPECT_EQ(graph->m_wallPen.m_nWidth, 4);
  EXPECT_EQ(graph->m_crWallColor, COLORREF{0x00FF00});
  EXPECT_EQ(graph->m_nThdFlags, 0x12);
  EXPECT_EQ(graph->m_colorScale.m_items.size(), 1u);
  EXPECT_EQ(graph->m_colorAxis.m_nId, 3);
  EXPECT_EQ(graph->m_zAxis.m_nId, 4);
  EXPECT_EQ(graph->m_zAxis.m_nUnitId, 3);
  const std::string text = testsupport::XMLText(*graph);
  const std::string kind = graphtest::KindLines(text);
  EXPECT_NE(kind.find("<thdflags>18</thdflags>"), std::string::npos);
  EXPECT_NE(kind.find("<colscale>"), std::string::npos);
  EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTOpenGLGraph>(), &doc), text);
}

TEST(OpenGLGraph, AxisOffsetFromVersion4AndTheThirdAxisUnitMappedUpToVersion4) {
  // Loads the same form as versions 2 to 6, with expected values that differ per version. For
  // example, version 4 gives offsets 0.25 and 0.75 and unit 9, with texMapX1 still at its default
  // 1.0. Version 5 keeps unit 3, and only version 6 keeps texMapX1 at 0.75.
  for (int32_t version = 2; version <= 6; ++version) {
    SCOPED_TRACE(version);
    OpenGLGraphForm form = NewestForm();
    form.version = version;
    CKTDoc doc;
    CKTOpenGLGraph* graph = LoadOpenGL(doc, form);
    ASSERT_NE(graph, nullptr);
    EXPECT_DOUBLE_EQ(graph->m_axisOffset.x, version >= 4 ? 0.25 : 0.0);
    EXPECT_DOUBLE_EQ(graph->m_axisOffset.z, version >= 4 ? 0.75 : 0.0);
    EXPECT_EQ(graph->m_zAxis.m_nUnitId, version <= 4 ? 9 : 3);
    EXPECT_DOUBLE_EQ(graph->m_dTexMapX1, version == 6 ? 0.75 : 1.0);
  }
}

TEST(OpenGLGraph, Version1TakesBaseAndWallFromBits0And2OfItsFlags) {
  struct Case {
    int32_t flags, baseMode, wallMode;
  };
  // Bit 0 of the flags gives base mode 3 and bit 2 gives wall mode 8; a clear bit gives 0. For
  // example, 5 sets both bits and gives 3 and 8, 2 sets only bit 1 and gives 0 and 0, and -1 sets
  // every bit.
  const Case cases[] = {{5, 3, 8}, {0, 0, 0}, {1, 3, 0}, {4, 0, 8}, {2, 0, 0}, {-1, 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    OpenGLGraphForm form = NewestForm();
    form.version = 1;
    form.flags = c.flags;
    // These mode values and passedOver must be ignored at version 1, since the expected modes come
    // only from the flag bits.
    form.baseMode = 2;
    form.wallMode = 7;
    form.passedOver = 99;
    CKTDoc doc;
    CKTOpenGLGraph* graph = LoadOpenGL(doc, form);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_nBaseMode, c.baseMode);
    EXPECT_EQ(graph->m_nWallMode, c.wallMode);
    // Version 1 has no surface or texture fields, so they keep the new-graph defaults, and the z
    // axis's unit loads as 9.
    EXPECT_EQ(graph->m_nSurfaceMode, 0);
    EXPECT_EQ(graph->m_nTextureImageId, 0);
    EXPECT_EQ(graph->m_nTexMapMode, 0);
    EXPECT_EQ(graph->m_nTexMapRes, 1);
    EXPECT_EQ(graph->m_zAxis.m_nUnitId, 9);
  }
}

TEST(OpenGLGraph, OlderTextureFieldFillsAnEmptyTexture) {
  struct Case {
    int32_t version, textureImageId, oldImageId;
    int32_t texture, mode, resolution;
  };
  // The older image id fills the texture only when the newer field is 0 and the old id is
  // positive. When it fills, versions 4 and 5 also take the older mode 1 and resolution 3 over the
  // newer 2 and 4. Version 2 reads neither, so the defaults 0 and 1 remain.
  const Case cases[] = {
      {4, 0, 12, 12, 1, 3},                        // the older field with its mode and resolution
      {4, 5, 12, 5, 2, 4},                         // a texture of the newer field stays
      {4, 0, 0, 0, 2, 4},                          // no older picture
      {4, 0, -3, 0, 2, 4},  {2, 0, 12, 12, 0, 1},  // version 2 stores neither mode nor resolution
      {5, 0, 12, 12, 1, 3},
  };
  for (const Case& c : cases) {
    // For example, 405 marks version 4 with texture 5. The three version-4 cases with texture 0
    // all report 400.
    SCOPED_TRACE(c.version * 100 + c.textureImageId);
    OpenGLGraphForm form = NewestForm();
    form.version = c.version;
    form.textureImageId = c.textureImageId;
    form.texMapMode = 2;
    form.texMapRes = 4;
    form.oldImageId = c.oldImageId;
    form.oldMode = 1;
    form.oldRes = 3;
    CKTDoc doc;
    CKTOpenGLGraph* graph = LoadOpenGL(doc, form);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->m_nTextureImageId, c.texture);
    EXPECT_EQ(graph->m_nTexMapMode, c.mode);
    EXPECT_EQ(graph->m_nTexMapRes, c.resolution);
  }
}

TEST(OpenGLGraph, TexturePictureIsRemappedAndHasNoKey) {
  CKTOpenGLGraph graph;
  graph.m_nTextureImageId = 12;
  const std::string before = testsupport::XMLText(graph);
  // Only ids present in the map change, here 12 to 120. The text before and after is identical, so
  // the texture id is not written as a key.
  graph.RemapImageIds(DrawObjIdMap({3, 12}, {30, 120}));
  EXPECT_EQ(graph.m_nTextureImageId, 120);
  EXPECT_EQ(testsupport::XMLText(graph), before);
  // A map without an entry for 120 leaves the id as it is.
  graph.RemapImageIds(DrawObjIdMap({7}, {70}));
  EXPECT_EQ(graph.m_nTextureImageId, 120);
}

// An OpenGL data source of that own version with bottom 0.25 and threshold 0.5.
qxtools::ObjectArrayWriter OpenGLSource(int32_t ownVersion) {
  // Writes a data-source array with a count of 1 and one OpenGL data source. The grid carries the
  // given own version and a distinct bottom and threshold, so the test can tell which value became
  // the threshold. The data-source form stays at its defaults.
  return [ownVersion](ArchiveWriter& w) {
    qxtools::GridForm grid;
    grid.version = ownVersion;
    grid.bottom = 0.25;
    grid.threshold = 0.5;
    grid.cmapFlags = 9;
    const qxtools::DataSourceForm source;
    w.Count(1);
    qxtools::WriteOpenGLDataSourceObject(w, source, grid);
  };
}

TEST(OpenGLDataSource, OwnVersionOneTakesTheBottomAsThreshold) {
  // Own version 1 takes its threshold from the bottom, 0.25, and own version 2 reads the stored
  // 0.5. The written threshold text must hold the value each version loaded.
  for (int32_t ownVersion : {1, 2}) {
    SCOPED_TRACE(ownVersion);
    OpenGLGraphForm form;
    form.graph.dataSources = OpenGLSource(ownVersion);
    CKTDoc doc;
    CKTOpenGLGraph* graph = LoadOpenGL(doc, form);
    ASSERT_NE(graph, nullptr);
    auto* source = DynamicDowncast<CKTOpenGLDataSource>(graph->m_dataArray.at(0));
    ASSERT_NE(source, nullptr);
    EXPECT_DOUBLE_EQ(source->m_dThreshold, ownVersion == 1 ? 0.25 : 0.5);
    EXPECT_EQ(source->m_grid.m_dwCMapFlags, 9u);
    const std::string text = testsupport::XMLText(*graph);
    EXPECT_NE(text.find(ownVersion == 1 ? "<threshold>0x000000000000D03F</threshold>"
                                        : "<threshold>0x000000000000E03F</threshold>"),
              std::string::npos);
    EXPECT_EQ(testsupport::XMLRoundTrip(text, *doc.GetObjectStore().Make<CKTOpenGLGraph>(), &doc), text);
  }
  // Own versions 0 and 3 fall outside the readable 1 and 2, and loading the graph must fail with
  // badIndex.
  for (int32_t ownVersion : {0, 3}) {
    SCOPED_TRACE(ownVersion);
    OpenGLGraphForm form;
    form.graph.dataSources = OpenGLSource(ownVersion);
    ArchiveWriter w;
    qxtools::WriteOpenGLGraphObject(w, form);
    EXPECT_EQ(testsupport::LoadFailure(w), CArchiveException::badIndex);
  }
}

TEST(OpenGLGraph, VersionsOutOfRangeShortStreamsAndNegativeScaleCountsFail) {
  // Versions 0 and 7 sit on either side of the readable versions 1 to 6.
  graphtest::ExpectVersionAndLengthChecks(qxtools::WriteOpenGLGraphObject, {0, 7}, {1, 6});
  OpenGLGraphForm form;
  form.scale.items.clear();
  // With no items and a count of -1, the load must throw instead of sizing the scale from a
  // negative count.
  form.scale.count = -1;
  ArchiveWriter w;
  qxtools::WriteOpenGLGraphObject(w, form);
  CObjectStore store;
  EXPECT_THROW(testsupport::LoadObject(store, w), CInvalidArgException);
}

}  // namespace
