/*
 * Tests composite map projections: definitions made of several segments, each a projection of its
 * own with placement, exclusion shapes and extent rectangles, read from text and used either
 * through ProjectionRegistry and ProjectionParms or as a lone MapComposite. The fixture destroys
 * the registry before and after each test and gives each test a fresh temporary folder.
 * LoadDefinitions writes Projection.txt there, loads it and records how many instances the
 * registry then has out. TearDown expects that same count, so an instance a test forgot to return
 * fails the test. Parse builds one composite straight from a tokenizer without registering it.
 */
#include "projection/MapComposite.h"
#include "projection/ProjectionParms.h"
#include "projection/ProjectionRegistry.h"
#include "base/text/CExpression.h"
#include "base/text/CTokenizer.h"

#include "CompositeSamples.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

using kv::MapComposite;
using kv::ProjectionParms;
using kv::ProjectionRegistry;
namespace fs = std::filesystem;

namespace {

class MapCompositeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroying first means definitions loaded by an earlier test cannot carry over into this
        // one.
        ProjectionRegistry::Destroy();
        // The folder is named after the running test, so no two tests share files.
        m_dir = fs::temp_directory_path() /
                ("composite_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Only the registered definitions still hold instances (their segments').
        EXPECT_EQ(ProjectionRegistry::Get().OutstandingInstances(), m_baseline);
        // Destroy comes after the count check, because destroying the registry frees whatever is
        // still out and would hide a missing release.
        ProjectionRegistry::Destroy();
        fs::remove_all(m_dir);
    }
    // Writes Projection.txt and loads the folder.
    ProjectionRegistry& LoadDefinitions(const std::string& text)
    {
        // Binary mode writes the text byte for byte, which matters for the random-byte test below.
        std::ofstream(m_dir / "Projection.txt", std::ios::binary) << text;
        ProjectionRegistry& r = ProjectionRegistry::Get();
        // Load returns 0 even for garbage text, as the noise test relies on; the folder is passed
        // with a trailing separator.
        EXPECT_EQ(r.Load(m_dir.string() + "/"), 0);
        // The registered definitions hold instances for their segments; they are expected to
        // remain, so they form the baseline.
        m_baseline = r.OutstandingInstances();
        return r;
    }
    // Parses one definition on its own.
    static std::unique_ptr<MapComposite> Parse(const std::string& text, const std::string& dir)
    {
        const fs::path path = fs::path(dir) / "one.txt";
        std::ofstream(path, std::ios::binary) << text;
        kv::CTokenizer t;
        EXPECT_EQ(t.Open(path.string(), false), 0);
        // MapComposite::Parse refuses to start anywhere but the Projection keyword (see
        // ParseNeedsTheProjectionKeyword), so tokens are skipped up to it or to the end.
        while (t.GetToken() != kv::kTokEnd && t.GetToken() != kv::kw::Projection)
            t.NextToken();
        auto c = std::make_unique<MapComposite>();
        EXPECT_EQ(c->Parse(t), 0);
        // The composite is initialised before the tests call Forward or Inverse on it.
        c->Init(0, 0, 0, 0, 1, 1, 0, 0);
        return c;
    }
    std::unique_ptr<MapComposite> Parse(const std::string& text) { return Parse(text, m_dir.string()); }

    fs::path m_dir;
    // Tests that never call LoadDefinitions keep 0, so they must end with no instance out at all.
    size_t m_baseline = 0;
};

} // namespace

TEST_F(MapCompositeTest, TwoLobesRegisterAndProjectBothWays)
{
    // kTwoLobes comes from CompositeSamples.h and defines composite id 100.
    ProjectionRegistry& r = LoadDefinitions(kTwoLobes);
    ASSERT_TRUE(r.IsRegistered(100));
    EXPECT_EQ(r.GetName(100), "Two Lobes");
    EXPECT_EQ(r.GetFlags(100), kv::kProjInterrupted);
    EXPECT_EQ(r.FindByName("Two Lobes"), 100);

    ProjectionParms p;
    ASSERT_EQ(p.SetProjection(100), 0);
    ASSERT_EQ(p.SetOffset(0, 0), 0);
    EXPECT_EQ(p.GetProjection()->GetDescription(), "Two sinusoidal lobes");
    EXPECT_EQ(p.GetUnitFactor(), 1.0);
    double xmin, ymax, xmax, ymin;
    p.GetExtents(xmin, ymax, xmax, ymin);
    EXPECT_EQ(xmin, -2);
    EXPECT_EQ(ymax, 1);
    EXPECT_EQ(xmax, 2);
    EXPECT_EQ(ymin, -1);

    // Each lobe's segment settings and the composite's own settings hold an x offset of
    // 0.00001 unit map coordinates.
    const double e = 0.00002;
    struct Case {
        double lat, lon, x, y;
    };
    // One unit of x spans 180 degrees of longitude scaled by cos(lat), and y is lat/180. The west
    // lobe is centred on x = -1 at longitude -90, the east lobe on x = 1 at longitude 90. Example:
    // (60, -45) is 45 degrees east of the west centre, so x = -1 + 0.25 * cos 60 = -1 + 0.125,
    // plus e.
    const Case cases[] = {
        {0, -90, -1 + e, 0},
        {0, -180, -1.5 + e, 0},
        {0, 90, 1 + e, 0},
        {0, 179, 1 + e + 89.0 / 180, 0},
        {60, -45, -1 + e + 0.25 * 0.5, 60.0 / 180},
        {-30, 135, 1 + e + 0.25 * std::cos(M_PI / 6), -30.0 / 180},
    };
    for (const Case& c : cases) {
        double x, y, lat, lon;
        // Each case is also taken back to latitude and longitude, so both directions agree with
        // each other and with the expected numbers.
        ASSERT_EQ(p.LatLonToMap(c.lat, c.lon, x, y), 0) << c.lat << ", " << c.lon;
        EXPECT_NEAR(x, c.x, 1e-12) << c.lat << ", " << c.lon;
        EXPECT_NEAR(y, c.y, 1e-12) << c.lat << ", " << c.lon;
        ASSERT_EQ(p.MapToLatLon(x, y, lat, lon), 0);
        EXPECT_NEAR(lat, c.lat, 1e-9);
        EXPECT_NEAR(lon, c.lon, 1e-9);
    }
    double lat, lon;
    // With y = lat/180, y = 0.5 is latitude 90, where a sinusoidal lobe has no width, so x = 0.25
    // lies in neither lobe.
    EXPECT_NE(p.MapToLatLon(0.25, 0.5, lat, lon), 0) << "the gap between the lobes";
    // y = 1.05 is above ymax = 1.
    EXPECT_NE(p.MapToLatLon(-1.0, 1.05, lat, lon), 0) << "outside the extent";
}

TEST_F(MapCompositeTest, NoFolderReadsNoDefinitionsOfTheWorkingFolder)
{
    std::ofstream(m_dir / "Projection.txt", std::ios::binary) << kTwoLobes;
    const fs::path previous = fs::current_path();
    // The working folder holds a valid Projection.txt, so registering id 100 would show that
    // Load("") read it.
    fs::current_path(m_dir);
    ProjectionRegistry& r = ProjectionRegistry::Get();
    EXPECT_EQ(r.Load(""), 0);
    // The folder is restored before the check, so later tests run in the original folder whatever
    // the outcome.
    fs::current_path(previous);
    EXPECT_FALSE(r.IsRegistered(100));
}

// Every pairing of centre and offset has to invert exactly at each sample point.
TEST_F(MapCompositeTest, RoundTripsHoldForAnyCentre)
{
    LoadDefinitions(kTwoLobes);
    for (double centreLat : {0.0, 25.0, -40.0}) {
        for (double centreLon : {0.0, 70.0, -160.0}) {
            ProjectionParms p;
            ASSERT_EQ(p.SetProjection(100), 0);
            p.SetCenter(centreLat, centreLon);
            p.SetOffset(0.1, -0.05);
            int trips = 0;
            for (double lat = -85; lat <= 85; lat += 10) {
                for (double lon = -178; lon < 180; lon += 13) {
                    double x, y, la, lo;
                    ASSERT_EQ(p.LatLonToMap(lat, lon, x, y), 0) << lat << ", " << lon;
                    ASSERT_EQ(p.MapToLatLon(x, y, la, lo), 0) << lat << ", " << lon;
                    EXPECT_NEAR(la, lat, 1e-9);
                    // remainder counts longitudes that differ by a whole turn as equal, e.g. 180
                    // and -180.
                    EXPECT_NEAR(std::remainder(lo - lon, 360.0), 0, 1e-9);
                    ++trips;
                }
            }
            // There are 18 latitudes (-85 to 85 in steps of 10) and 28 longitudes (-178 to 174 in
            // steps of 13), so 504 trips; the bound shows the loops ran.
            EXPECT_GT(trips, 400);
        }
    }
}

TEST_F(MapCompositeTest, CachingMovesTheAcceptingSegmentFirst)
{
    auto cached = Parse(kTwoLobes);
    ASSERT_EQ(cached->GetSegmentCount(), 2u);
    EXPECT_TRUE(cached->GetCaching());
    // Forward and Inverse take radians: 1.0 is about 57 degrees east.
    EXPECT_EQ(cached->GetSearchOrder(), (std::vector<int>{0, 1}));
    double x, y, lat, lon;
    ASSERT_EQ(cached->Forward(0.2, 1.0, x, y), 0); // east: second lobe
    // The segment that accepted the point is moved to the front of the search order.
    EXPECT_EQ(cached->GetSearchOrder(), (std::vector<int>{1, 0}));
    // Both lobes accept longitude 0; the one first in the search order wins.
    ASSERT_EQ(cached->Forward(0, 0, x, y), 0);
    // With the east lobe first, longitude 0 is 90 degrees west of its centre at x = 1, so x = 1 -
    // 0.5, plus the segment's own offset.
    EXPECT_NEAR(x, 0.5 + 0.00001, 1e-12);
    // (-1.2, 0.1) lies in the west lobe only, so segment 0 moves back to the front.
    ASSERT_EQ(cached->Inverse(-1.2, 0.1, lat, lon), 0);
    EXPECT_EQ(cached->GetSearchOrder(), (std::vector<int>{0, 1}));
    ASSERT_EQ(cached->Forward(0, 0, x, y), 0);
    EXPECT_NEAR(x, -0.5 + 0.00001, 1e-12);

    std::string text = kTwoLobes;
    // 13 is the length of "EndProjection"; NoCache goes just before it.
    text.replace(text.find("EndProjection"), 13, "NoCache\nEndProjection");
    auto uncached = Parse(text);
    EXPECT_FALSE(uncached->GetCaching());
    ASSERT_EQ(uncached->Forward(0.2, 1.0, x, y), 0);
    // Without caching the order never changes, so longitude 0 still goes to the west lobe.
    EXPECT_EQ(uncached->GetSearchOrder(), (std::vector<int>{0, 1}));
    ASSERT_EQ(uncached->Forward(0, 0, x, y), 0);
    EXPECT_NEAR(x, -0.5 + 0.00001, 1e-12);
}

TEST_F(MapCompositeTest, ExtentRectanglesIntersect)
{
    auto c = Parse(R"(Projection 101 Boxed
Extent -2, 1, 0.5, -1
Extent -0.5, 1, 2, -1
Segment Equirectangular 0 0 0 0 1 50 10
EndSegment
EndProjection)");
    double xmin, ymax, xmax, ymin, lat, lon, x, y;
    c->GetExtents(xmin, ymax, xmax, ymin);
    EXPECT_EQ(xmin, -2);
    EXPECT_EQ(xmax, 2);
    EXPECT_EQ(c->GetExtentCount(), 2u);
    // A point has to lie in every Extent rectangle. x = 0 is in both; 0.7 is only in the second,
    // -0.7 only in the first. The overall extents still span -2 to 2.
    EXPECT_EQ(c->Inverse(0.0, 0.2, lat, lon), 0);
    EXPECT_EQ(c->Inverse(0.7, 0.2, lat, lon), -1);
    EXPECT_EQ(c->Inverse(-0.7, 0.2, lat, lon), -1);
    EXPECT_EQ(c->Forward(0.1, 0.1, x, y), 0);
    // This Equirectangular segment maps longitude to x = lon/pi: 2.5 / pi is about 0.80, inside
    // the second rectangle but beyond the first's 0.5.
    EXPECT_EQ(c->Forward(0.1, 2.5, x, y), -1); // x = 2.5/pi, inside one rectangle only

    // No extent: overall extents 0 and no rectangle test; a missing Scale means 1.
    auto open = Parse("Projection 102 Open\nSegment Equirectangular 0 0 0 0 1 50 10\nEndSegment\n");
    open->GetExtents(xmin, ymax, xmax, ymin);
    EXPECT_EQ(xmin, 0);
    EXPECT_EQ(ymax, 0);
    EXPECT_EQ(xmax, 0);
    EXPECT_EQ(ymin, 0);
    EXPECT_EQ(open->GetUnitScale(), 1.0);
    // Without rectangles, 0.9 is accepted, and latitude comes back as y * pi.
    EXPECT_EQ(open->Inverse(0.9, 0.45, lat, lon), 0);
    EXPECT_NEAR(lat, 0.45 * M_PI, 1e-12);
}

TEST_F(MapCompositeTest, ExclusionsCutSegments)
{
    // Inverted circle: the segment takes only points within 0.5 of the origin.
    auto c = Parse(R"(Projection 103 Disc
Scale 2
Segment Orthographic 0 0 0 0 1 50 10
Exclude 1 1 0 0 0.5
EndSegment)");
    // The unit scale is the reciprocal of the Scale given: 2 becomes 0.5.
    EXPECT_EQ(c->GetUnitScale(), 0.5);
    double lat, lon, x, y;
    // The circle is centred on the origin with radius 0.5. 0.3^2 + 0.3^2 = 0.18 is under 0.25 and
    // accepted; 0.36^2 + 0.36^2 = 0.2592 is over it and refused.
    EXPECT_EQ(c->Inverse(0.3, 0.3, lat, lon), 0);
    EXPECT_EQ(c->Inverse(0.36, 0.36, lat, lon), -1);
    EXPECT_EQ(c->Inverse(0.5, 0.0, lat, lon), -1) << "the rim itself is outside (strict)";
    // Forward tests the same shape on the composite map.
    EXPECT_EQ(c->Forward(0.3, 0.2, x, y), 0);
    EXPECT_LT(x * x + y * y, 0.25);
    EXPECT_EQ(c->Forward(0.6, 0.0, x, y), -1);

    // Shapes tested on composite coordinates even when the segment is moved and turned.
    auto moved = Parse(R"(Projection 104 Moved
Segment Equirectangular 0 0 0 0 1 50 10
Offset 1 0.5
Scale 2 2
Rotate 90
Exclude 2 0  0.5 0  1.5 0  1.5 1  0.5 1
EndSegment)");
    // (1, 0.5) lies inside the square: excluded both ways.
    EXPECT_EQ(moved->Inverse(1.0, 0.5, lat, lon), -1);
    EXPECT_EQ(moved->Forward(0, 0.0001 * M_PI / M_PI, x, y), -1);
    // Outside the square: accepted, and the placement undone exactly.
    ASSERT_EQ(moved->Inverse(1.0, 1.5, lat, lon), 0);
    ASSERT_EQ(moved->Forward(lat, lon, x, y), 0);
    // Forward on Inverse's result lands back on the start point, so the offset, scale and rotation
    // are undone exactly.
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 1.5, 1e-12);
}

TEST_F(MapCompositeTest, ExclusionShapes)
{
    MapComposite::Exclusion tri;
    tri.type = 3;
    // Type 3 is a triangle. Here it is the right triangle whose hypotenuse is x + y = 2, so (1.5,
    // 1.5) with x + y = 3 lies outside it.
    tri.x[0] = 0, tri.y[0] = 0, tri.x[1] = 2, tri.y[1] = 0, tri.x[2] = 0, tri.y[2] = 2;
    EXPECT_TRUE(tri.Excludes(0.5, 0.5));
    EXPECT_FALSE(tri.Excludes(1.5, 1.5));
    EXPECT_FALSE(tri.Excludes(-0.1, 0.5));
    // The inverted flag swaps inside and outside.
    tri.type |= MapComposite::kExcludeInverted;
    EXPECT_FALSE(tri.Excludes(0.5, 0.5));
    EXPECT_TRUE(tri.Excludes(1.5, 1.5));

    MapComposite::Exclusion quad; // a concave "arrow" quadrilateral
    quad.type = 2;
    const double qx[] = {0, 4, 0, 1}, qy[] = {0, 2, 4, 2};
    for (int i = 0; i < 4; ++i)
        quad.x[i] = qx[i], quad.y[i] = qy[i];
    // Type 2 takes four corners. The reflex corner (1, 2) makes a notch open toward x = 0, so
    // (0.5, 2) is outside while (2, 2) is inside.
    EXPECT_TRUE(quad.Excludes(2, 2));
    EXPECT_FALSE(quad.Excludes(0.5, 2)) << "in the notch";
    EXPECT_FALSE(quad.Excludes(5, 2));

    MapComposite::Exclusion circle;
    circle.type = 1;
    // Type 1 is a circle: centre (x[0], y[0]), radius x[1].
    circle.x[0] = 1, circle.y[0] = 1, circle.x[1] = 1;
    EXPECT_TRUE(circle.Excludes(1.5, 1.5));
    // (1.5, 1.5) is about 0.71 from the centre and inside. (2, 1) is exactly at radius 1, so the
    // strict test leaves it out.
    EXPECT_FALSE(circle.Excludes(2, 1)) << "strictly inside only";
}

TEST_F(MapCompositeTest, ParseNeedsTheProjectionKeyword)
{
    kv::CTokenizer t;
    t.LoadLine("Segment Mercator");
    MapComposite c;
    // A tokenizer that does not start at Projection makes Parse return -1.
    EXPECT_EQ(c.Parse(t), -1);
}

TEST_F(MapCompositeTest, EndSegmentAppendsTheWorkingSegmentAsItStands)
{
    // Before any "Segment" the working segment is the default settings (Equirectangular)
    // with whatever placement was given; a second "EndSegment" appends the same again.
    auto c = Parse(R"(Projection 105 Stray
Offset 0.5 0
EndSegment
Segment Sinusoidal 0 0 0 0 1 50 10
EndSegment
EndSegment
EndProjection)");
    ASSERT_EQ(c->GetSegmentCount(), 3u);
    // Projection id 2 is Equirectangular, the default settings; the Offset given before any
    // Segment stays on it.
    EXPECT_EQ(c->GetSegment(0).settings.GetProjectionId(), 2);
    EXPECT_EQ(c->GetSegment(0).offsetX, 0.5);
    EXPECT_EQ(c->GetSegment(1).settings.GetProjectionId(), 10);
    EXPECT_EQ(c->GetSegment(2).settings.GetProjectionId(), 10);
    // Appending the same working segment twice still gives each copy its own projection instance.
    EXPECT_NE(c->GetSegment(1).settings.GetProjection(), c->GetSegment(2).settings.GetProjection());
    // The first segment wins: equator, 90 degrees east is pi/2 projection units (1/2 a unit)
    // plus the default offset of 0.0001 projection units, then placed 0.5 to the right.
    double x, y;
    ASSERT_EQ(c->Forward(0, M_PI / 2, x, y), 0);
    EXPECT_NEAR(x, 0.5 + 0.5 + 0.0001 / M_PI, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
}

TEST_F(MapCompositeTest, BadDefinitionsLoadWhatIsValid)
{
    std::string text = std::string(kTwoLobes) + R"(
// unknown segment name, missing values, a composite naming itself
Projection 101 "Odd"
Scale
Segment Nonexistent 0
EndSegment
Segment Odd 0 0 0 0 1 50 10
Effective -180, 90, 180
EndSegment
Exclude 1e30 1e30 1 2
EndProjection
Projection 6 "Takes Mercator's id"
EndProjection
Projection 300 "Too high"
EndProjection
Projection 1e30 "Absurd"
EndProjection
Projection 102 "Two Lobes"
Scale -4
Segment "Two Lobes" 0 0 0 0 1 30, -30
EndSegment
Segment "Albers Equal-Area Conic" 0 0 0 0 1 30, -30
Effective 0, 0, 0, 0
EndSegment
EndProjection
Projection 103 Unterminated
Segment Mercator 0 0 0 0 1 50 10
)";
    ProjectionRegistry& r = LoadDefinitions(text);
    EXPECT_TRUE(r.IsRegistered(100));
    ASSERT_TRUE(r.IsRegistered(101));
    // A definition may not take a built-in's id, so id 6 keeps Mercator.
    EXPECT_EQ(r.GetName(6), "Mercator");
    // Ids such as 300 and 1e30 are out of range, so these definitions are never registered under
    // their names.
    EXPECT_EQ(r.FindByName("Too high"), -1);
    EXPECT_EQ(r.FindByName("Absurd"), -1);
    EXPECT_TRUE(r.IsRegistered(102));
    EXPECT_TRUE(r.IsRegistered(103)) << "the end of the text ends a definition";

    ProjectionParms odd;
    ASSERT_EQ(odd.SetProjection(101), 0);
    const auto* c = dynamic_cast<const MapComposite*>(odd.GetProjection());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetUnitScale(), 1.0) << "a missing scale leaves 1";
    ASSERT_EQ(c->GetSegmentCount(), 2u);
    // Neither an unknown name nor the composite's own name gives anything but Equirectangular.
    EXPECT_EQ(c->GetSegment(0).settings.GetProjectionId(), 2);
    EXPECT_EQ(c->GetSegment(1).settings.GetProjectionId(), 2);
    // The Effective line gave three values where latMin was never set, so latMin holds the
    // expression failure value.
    EXPECT_EQ(c->GetSegment(1).latMin, kv::kExpressionFailed) << "a missing value reads as the failure value";

    // A segment may use an earlier composite; symmetric parallels are refused there.
    ProjectionParms nested;
    ASSERT_EQ(nested.SetProjection(102), 0);
    const auto* n = dynamic_cast<const MapComposite*>(nested.GetProjection());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetUnitScale(), 1.0) << "a negative scale is ignored";
    // The name "Two Lobes" resolves to 100, the earlier definition with that name, not to 102,
    // which is still being defined.
    EXPECT_EQ(n->GetSegment(0).settings.GetProjectionId(), 100);
    // The conic segment inherits the working segment's symmetric parallels and refuses them:
    // it rejects every point.
    EXPECT_EQ(n->GetSegment(1).settings.GetProjectionId(), 18);
    EXPECT_FALSE(n->GetSegment(1).settings.GetProjection()->IsUsable());
    EXPECT_EQ(n->InstanceCount(), 4); // the nested composite, its two lobes and the conic
    double x, y, lat, lon;
    // The round trip still works, because the first segment, the nested composite, handles the
    // point and the conic refuses everything.
    ASSERT_EQ(nested.LatLonToMap(10, 100, x, y), 0);
    ASSERT_EQ(nested.MapToLatLon(x, y, lat, lon), 0);
    EXPECT_NEAR(lon, 100, 1e-9);
}

TEST_F(MapCompositeTest, RandomBytesAndFloodsNeverCrash)
{
    // A fixed seed makes the noise the same on every run.
    std::mt19937 rng(11);
    std::string noise;
    for (int i = 0; i < 200000; ++i)
        noise += static_cast<char>(rng());
    // Keywords scattered in the noise make the parser take its paths on garbage.
    const char* words[] = {"Projection ", "Segment ", "EndSegment\n", "Exclude ", "Extent ", "Scale ",
                           "Offset ", "Rotate ", "Effective ", "NoCache\n", "Description ", "EndProjection\n"};
    for (int i = 0; i < 3000; ++i)
        noise.insert(rng() % noise.size(), words[rng() % std::size(words)]);
    LoadDefinitions(noise);

    // Far more segments than a definition may hold: the rest is ignored.
    ProjectionRegistry::Destroy();
    std::string flood = "Projection 120 Flood\n";
    // Each segment excludes a circle of radius 1 around the origin.
    for (size_t i = 0; i < MapComposite::kMaxSegments + 50; ++i)
        flood += "Segment Pointy 0 0 0 0 1 50 10\nExclude 1 0 0 0 1\nEndSegment\n";
    ProjectionRegistry& r = LoadDefinitions(flood);
    ASSERT_TRUE(r.IsRegistered(120));
    ProjectionParms p;
    ASSERT_EQ(p.SetProjection(120), 0);
    // Segments beyond kMaxSegments are dropped, and the definition still registers.
    EXPECT_EQ(dynamic_cast<const MapComposite*>(p.GetProjection())->GetSegmentCount(), MapComposite::kMaxSegments);
}

TEST_F(MapCompositeTest, NestingIsBounded)
{
    // Each level uses the previous one four times: copies would grow as 4^depth.
    std::string text = "Projection 130 L0\nSegment Sinusoidal 0 0 0 0 1 50 10\nEndSegment\nEndProjection\n";
    // Levels L1 to L8 take ids 131 to 138, each using the level below four times.
    for (int level = 1; level <= 8; ++level) {
        text += "Projection " + std::to_string(130 + level) + " L" + std::to_string(level) + "\n";
        for (int k = 0; k < 4; ++k)
            text += "Segment L" + std::to_string(level - 1) + " 0 0 0 0 1 50 10\nEndSegment\n";
        text += "EndProjection\n";
    }
    ProjectionRegistry& r = LoadDefinitions(text);
    const size_t before = r.OutstandingInstances();
    ProjectionParms deep;
    ASSERT_EQ(deep.SetProjection(138), 0);
    const auto* c = dynamic_cast<const MapComposite*>(deep.GetProjection());
    ASSERT_NE(c, nullptr);
    // A nested composite joins only while the total stays in bounds; plain segments add one each.
    EXPECT_LE(c->InstanceCount(), MapComposite::kMaxInstances + 4);
    // The extra 1 is the top-level composite the holder owns, which InstanceCount does not count.
    EXPECT_EQ(r.OutstandingInstances() - before, static_cast<size_t>(c->InstanceCount()) + 1);
    // The levels that fit are whole: a copy of L0 holds 2 instances (itself and its lobe),
    // L1 4 x 2 = 8, L2 4 x 9 = 36, L3 4 x 37 = 148, L4 4 x 149 = 596.
    ProjectionParms four;
    ASSERT_EQ(four.SetProjection(134), 0);
    // L4 has id 134; L5 would need 4 x 597 = 2388 instances.
    EXPECT_EQ(dynamic_cast<const MapComposite*>(four.GetProjection())->InstanceCount(), 596);
}

TEST_F(MapCompositeTest, HoldersHaveTheirOwnInstanceAndThreadsAgree)
{
    LoadDefinitions(kTwoLobes);
    ProjectionParms west, east;
    ASSERT_EQ(west.SetProjection(100), 0);
    ASSERT_EQ(east.SetProjection(100), 0);
    // Each ProjectionParms gets its own instance, even for the same id.
    EXPECT_NE(west.GetProjection(), east.GetProjection());
    west.SetCenter(10, -60);
    east.SetCenter(-20, 120);

    // Expected results worked out on one thread first.
    struct Sample {
        double lat, lon, wx, wy, ex, ey;
    };
    std::vector<Sample> samples;
    for (double lat = -80; lat <= 80; lat += 7)
        for (double lon = -179; lon < 180; lon += 11) {
            Sample s{lat, lon, 0, 0, 0, 0};
            ASSERT_EQ(west.LatLonToMap(lat, lon, s.wx, s.wy), 0);
            ASSERT_EQ(east.LatLonToMap(lat, lon, s.ex, s.ey), 0);
            samples.push_back(s);
        }

    // Four threads: two share the west settings (one instance, locked), two use east.
    std::atomic<int> mismatches{0};
    auto work = [&](const ProjectionParms& p, bool isWest) {
        for (int round = 0; round < 20; ++round) {
            for (const Sample& s : samples) {
                double x, y, lat, lon;
                // The thread results must equal the single-thread ones exactly, not just closely;
                // a race on an instance shows up as a mismatch.
                if (p.LatLonToMap(s.lat, s.lon, x, y) != 0 || x != (isWest ? s.wx : s.ex) || y != (isWest ? s.wy : s.ey))
                    ++mismatches;
                if (p.MapToLatLon(x, y, lat, lon) != 0 || std::fabs(lat - s.lat) > 1e-9 ||
                    std::fabs(std::remainder(lon - s.lon, 360.0)) > 1e-9)
                    ++mismatches;
            }
        }
    };
    // std::cref passes the settings by reference; std::thread would otherwise copy them, and each
    // copy would get its own instance.
    std::thread a(work, std::cref(west), true), b(work, std::cref(west), true);
    std::thread c(work, std::cref(east), false), d(work, std::cref(east), false);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(mismatches.load(), 0);
}
