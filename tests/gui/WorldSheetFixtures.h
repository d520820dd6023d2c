// The World Settings sheet over a new document with a view whose hooks apply it, in the
// running test application; the display units as they were are put back afterwards.
#pragma once

#include "DocumentFixtures.h"
#include "QtTestApp.h"

#include "base/DisplayUnits.h"
#include "base/Progress.h"
#include "document/CKVDoc.h"
#include "gui/sheets/CWorldEditSheet.h"
#include "shading/ShaderRegistry.h"
#include "view/CKVView.h"
#include "view/DocumentAdapter.h"

#include <QTabWidget>

#include <memory>

#include <gtest/gtest.h>

namespace kvtest {

class WorldSheetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        previousHooks = kv::SetProgressHooks(kv::SilentProgressHooks());
        metric = kv::MetricUnits;
        sizeDisplay = kv::WorldSizeDisplay;
        doc.OnNewDocument();
        view = std::make_unique<kv::CKVView>(adapter);
        view->InstallHooks();
        sheet = std::make_unique<kv::CWorldEditSheet>();
    }
    void TearDown() override
    {
        sheet.reset();
        view.reset();
        kv::ShaderRegistry::Destroy();
        kv::SetProgressHooks(previousHooks);
        kv::MetricUnits = metric;
        kv::WorldSizeDisplay = sizeDisplay;
    }
    // As the main frame shows the sheet.
    void Show()
    {
        sheet->LoadWorld(doc.GetWorld());
        sheet->show();
        sheet->RefreshPagesNow();
    }
    void ShowPage(kv::CSheetPage* page) { sheet->Tabs()->setCurrentWidget(page); }

    DocumentEnvironment env;
    kv::CKVDoc doc;
    kv::DocumentAdapter adapter{doc};
    ActiveDocument active{&doc};
    std::unique_ptr<kv::CKVView> view;
    std::unique_ptr<kv::CWorldEditSheet> sheet;
    kv::ProgressHooks previousHooks{};
    int metric = 1, sizeDisplay = 0;
};

} // namespace kvtest
