// Files named by the user that are not files: every reader of a named file refuses a FIFO
// (which would wait for a writer) and /dev/zero (which never ends) at once, as it refuses a
// folder.
#include "base/raster/ImageCodecs.h"
#include "base/raster/VideoBuffer.h"
#include "base/color/CColorList.h"
#include "document/ScriptInterpreter.h"
#include "exchange/CExportWizard.h"
#include "exchange/FileHeader.h"
#include "exchange/PW2Output.h"
#include "exchange/RasterHeader.h"
#include "view/ClimateColorFile.h"
#include "view/ColorListFile.h"
#include "world/SurfMap.h"

#include "OutsideTools.h"
#include "TimeBound.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace kv;

TEST(NamedFiles, EveryReaderRefusesWhatIsNotARegularFileAtOnce)
{
    ScratchFolder dir;
    const std::string fifo = dir / "pipe";
    // ASSERT rather than EXPECT: without the FIFO the loop would try a path that does not exist,
    // and a refusal would then prove nothing about FIFOs. Mode 0600 lets only the owner read and
    // write.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Pairs a label, printed on failure, with a predicate that is true only when that reader's
    // return value shows a refusal.
    struct Reader {
        const char* name;
        std::function<bool(const std::string&)> refuses;
    };
    // Each lambda checks its reader's own refusal convention: -1 for most, false from
    // ReadCrvlFile, -2 from ReadParmsFile, and an exact message from CheckWizardTemplate. Any
    // other result counts as not refused.
    const Reader readers[] = {
        {"image", [](const std::string& p) {
             VideoBuffer image;
             std::string error;
             // The image reader must also give the reason "not a regular file", so a failure for
             // some other reason, such as content it cannot decode, does not pass.
             return ReadImageFile(p, image, error) == -1 && error.find("not a regular file") != std::string::npos;
         }},
        {"colour list", [](const std::string& p) {
             CColorList list;
             return LoadColorListFile(p, list) == -1;
         }},
        {"climate colours", [](const std::string& p) {
             CColorList list;
             return LoadClimateColorFile(p, list) == -1;
         }},
        {"script", [](const std::string& p) { return RunScriptFile(p) == -1; }},
        {"export definition", [](const std::string& p) {
             PW2Output definition;
             return definition.LoadFromFile(p) == -1;
         }},
        {"elevation header", [](const std::string& p) {
             CrvlHeader header;
             return !ReadCrvlFile(p, header);
         }},
        {"raster header", [](const std::string& p) {
             RasterHeader header;
             return header.Read(p) == -1;
         }},
        {"drawing template", [](const std::string& p) { return CheckWizardTemplate(p) == "Unable to open file"; }},
        {"world parameters", [](const std::string& p) {
             SurfMap world;
             return world.ReadParmsFile(p) == -2;
         }},
    };
    for (const Reader& reader : readers) {
        // The scratch folder's own path is the third case, alongside the FIFO and /dev/zero.
        for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path.string()}) {
            // Each check goes through test::FinishesInTime with the limit 60 instead of being
            // called directly, since a reader waiting on the FIFO or reading /dev/zero to its end
            // would never return. Nine readers by three paths make 27 checks, and the streamed
            // name and path say which one failed.
            EXPECT_TRUE(test::FinishesInTime(60, [&] { return reader.refuses(path); })) << reader.name << " " << path;
        }
    }
}
