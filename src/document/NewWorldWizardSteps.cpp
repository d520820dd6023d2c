/*
 * Pure functions that turn a world kind into the new-world wizard's page flow and texts: the page
 * that follows the type page, the page the summary goes back to, the titles, the summary text, the
 * message for an unusable elevation file and the kind a type button picks. None of them keeps
 * state, so the wizard can call them in any order.
 */
#include "document/NewWorldWizardSteps.h"

#include "world/SurfMap.h"

namespace kv {

// The three procedural kinds share the synthetic parameters page, and an imported world goes to
// the binary page. Any other kind has no parameters page and gives -1.
int PageAfterType(int kind)
{
    switch (kind) {
    case kSurfaceProcedural:
    case kSurfaceProceduralNoRoughness:
    case kSurfaceProceduralPlanar:
        return kPageSynthetic;
    case kSurfaceImported:
        return kPageBinary;
    default:
        return -1;
    }
}

int PageBeforeSummary(int kind)
{
    const int page = PageAfterType(kind);
    // A kind with no parameters page goes back from the summary straight to the type page.
    return page < 0 ? kPageType : page;
}

std::string ParametersTitle(int kind)
{
    switch (kind) {
    case kSurfaceProceduralNoRoughness:
        return "Flat World Parameters";
    case kSurfaceProceduralPlanar:
        return "Planar World Parameters";
    // Procedural, imported and any unknown kind all fall here.
    default:
        return "Synthetic World Parameters";
    }
}

std::string SummaryTitle(int kind)
{
    switch (kind) {
    case kSurfaceProcedural:
        return "Synthetic Data Set";
    case kSurfaceImported:
        return "Binary Data Set";
    case kSurfaceProceduralNoRoughness:
        return "Flat World";
    case kSurfaceProceduralPlanar:
        return "Planar World";
    default:
        // An unknown kind gets an empty title.
        return std::string();
    }
}

std::string SummaryText(int kind, const std::string& elevationPath)
{
    std::string text;
    switch (kind) {
    case kSurfaceProcedural:
        text = "A normal world will be computed from the parameters you specified on the previous page. These values "
               "can be changed from the Edit>>World Settings menu item.";
        break;
    case kSurfaceImported:
        text = "The displayed height data will be computed from a height field representation stored in the file\n" +
               elevationPath;
        break;
    case kSurfaceProceduralNoRoughness:
        text = "A flat world will be displayed. This world is a normal synthetic world with the roughness channel set "
               "to 0. Changing the roughness values will begin to allow the underlying world to show through.";
        break;
    case kSurfaceProceduralPlanar:
        text = "A planar world will be displayed. This world is a normal synthetic world evaluated on a plane.";
        break;
    // An unknown kind gets only the colouring paragraph, which then starts with two blank lines.
    default:
        break;
    }
    return text + "\n\nThe coloring of this world can be changed from the View>>Lighting and Color menu item or by "
                  "selecting one of the shaders shown on the Map menu.";
}

std::string UnmappableElevationMessage(int mapResult, const std::string& path)
{
    // Checked first, so mapResult is ignored when no file has been chosen.
    if (path.empty())
        return "No elevation file has been chosen.\nPlease choose one with the Choose Elevation File button.";
    std::string reason;
    switch (mapResult) {
    case CISurf::kMapNotBitmap24:
        reason = "It is not an uncompressed 24-bit bitmap.";
        break;
    case CISurf::kMapFileTooShort:
        reason = "Its header, raster window and line width reach past the end of the file.";
        break;
    // Any result code other than the two named ones falls under the generic reason.
    default:
        reason = "The file is missing, unreadable or empty.";
        break;
    }
    return "Unable to use the elevation file " + path + "\n" + reason;
}

int KindOfTypeButton(int button)
{
    switch (button) {
    case kSurfaceProcedural:
    case kSurfaceImported:
    case kSurfaceProceduralPlanar:
        return button;
    // Buttons whose ids match these three kinds return them unchanged; any other id picks the
    // flat, no-roughness kind.
    default:
        return kSurfaceProceduralNoRoughness;
    }
}

} // namespace kv
