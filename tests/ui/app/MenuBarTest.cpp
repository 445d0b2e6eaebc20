#include "ui/app/MenuBar.h"
#include "core/app/Menus.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>

using namespace corvala;
using namespace corvala::ui;

namespace {

const MenuItem* find(const Menu& menu, const std::string& action)
{
    for (const auto& item : menu.items) {
        if (item.action == action)
            return &item;
        if (item.submenu) {
            if (auto* found = find(*item.submenu, action))
                return found;
        }
    }
    return nullptr;
}

TEST(MenuBar, AcceleratorsFollowLinuxConventions)
{
    const Menu menu = Menus::build(true);
    const std::map<std::string, std::vector<std::string>> expected {
        { "showAbout", {} },
        { "showSettings", { "<Control>comma" } },
        { "terminate", { "<Control>q" } },
        { "performClose", { "<Control>w" } },
        { "printPage", { "<Control>p" } },
        { "undo", { "<Control>z" } },
        { "redo", { "<Shift><Control>z" } },
        { "cut", { "<Control>x" } },
        { "copy", { "<Control>c" } },
        { "paste", { "<Control>v" } },
        { "pasteAsPlainText", { "<Shift><Control><Alt>v" } },
        { "delete", {} },
        { "selectAll", { "<Control>a" } },
        { "find", { "<Control>f" } },
        { "findNext", { "<Control>g" } },
        { "findPrevious", { "<Shift><Control>g" } },
        { "newWindow", { "<Control>n" } },
        { "showDownloads", { "<Shift><Control>y" } },
        { "reloadPage", { "<Control>r", "F5" } },
        { "actualSize", { "<Control>0", "<Control>KP_0" } },
        { "zoomIn", { "<Control>plus", "<Control>equal", "<Control>KP_Add" } },
        { "zoomOut", { "<Control>minus", "<Control>KP_Subtract" } },
        { "toggleFullScreen", { "F11" } },
        { "goBack", { "<Control>bracketleft", "<Alt>Left", "Back" } },
        { "goForward", { "<Control>bracketright", "<Alt>Right", "Forward" } },
        { "goHome", { "<Shift><Control>h", "<Alt>Home" } },
        { "performMiniaturize", { "<Control>m" } },
        { "performZoom", {} },
        { "arrangeInFront", {} },
        { "copyNetworkAddress", {} },
        { "openDocumentation", {} },
    };
    for (const auto& [action, accels] : expected) {
        const MenuItem* item = find(menu, action);
        ASSERT_TRUE(item) << action;
        EXPECT_EQ(accelerators(*item), accels) << action;
        for (const auto& accel : accels) {
            guint key = 0;
            GdkModifierType modifiers {};
            gtk_accelerator_parse(accel.c_str(), &key, &modifiers);
            EXPECT_NE(key, 0u) << accel << " parses";
        }
    }
}

TEST(MenuBar, ReloadFromTheOriginHasKeysOnly)
{
    const auto beyond = acceleratorsBeyondTheMenu();
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_EQ(beyond[0].first, "win.reloadFromOrigin");
    EXPECT_EQ(beyond[0].second, (std::vector<std::string> { "<Control>F5", "<Shift>F5" }));
    for (const auto& accel : beyond[0].second) {
        guint key = 0;
        GdkModifierType modifiers {};
        gtk_accelerator_parse(accel.c_str(), &key, &modifiers);
        EXPECT_NE(key, 0u) << accel << " parses";
    }
    EXPECT_EQ(find(Menus::build(true), "reloadFromOrigin"), nullptr);
}

TEST(MenuBar, CommandsGoToTheWindowTheControllerOrTheFocusedWidget)
{
    const std::map<std::string, std::string> expected {
        { "goHome", "win.goHome" },
        { "reloadPage", "win.reloadPage" },
        { "performClose", "win.performClose" },
        { "toggleFullScreen", "win.toggleFullScreen" },
        { "openInBrowser", "win.openInBrowser" },
        { "find", "win.find" },
        { "findNext", "win.findNext" },
        { "findPrevious", "win.findPrevious" },
        { "newWindow", "app.newWindow" },
        { "showDownloads", "app.showDownloads" },
        { "showAbout", "app.showAbout" },
        { "copyNetworkAddress", "app.copyNetworkAddress" },
        { "copy", "app.copy" },
        { "terminate", "app.terminate" },
        { "arrangeInFront", "app.arrangeInFront" },
    };
    for (const auto& [action, detailed] : expected)
        EXPECT_EQ(detailedAction(action), detailed);
    EXPECT_EQ(routeOf("paste"), CommandRoute::Edit);
    EXPECT_EQ(routeOf("showLogs"), CommandRoute::Controller);
    EXPECT_EQ(routeOf("hide"), CommandRoute::Application);
    EXPECT_EQ(routeOf("zoomIn"), CommandRoute::Window);
    EXPECT_EQ(routeOf("newWindow"), CommandRoute::Controller);
    EXPECT_EQ(routeOf("showDownloads"), CommandRoute::Application);
}

// The menu model as text: "[" and "]" around submenus, "|" between sections.
std::string describe(GMenuModel* model)
{
    std::string out;
    const int count = g_menu_model_get_n_items(model);
    for (int index = 0; index < count; ++index) {
        if (GMenuModel* section = g_menu_model_get_item_link(model, index, G_MENU_LINK_SECTION)) {
            if (!out.empty())
                out += "|";
            out += describe(section);
            g_object_unref(section);
            continue;
        }
        g_autofree char* label = nullptr;
        g_autofree char* action = nullptr;
        g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        out += std::string(out.empty() || out.back() == '|' || out.back() == '[' ? "" : ",") + (label ? label : "");
        if (action)
            out += "=" + std::string(action);
        if (GMenuModel* submenu = g_menu_model_get_item_link(model, index, G_MENU_LINK_SUBMENU)) {
            out += "[" + describe(submenu) + "]";
            g_object_unref(submenu);
        }
    }
    return out;
}

TEST(MenuBar, ModelKeepsOrderAndSectionsAndLeavesOutServices)
{
    auto hosted = menuModel(Menus::build(false));
    const std::string text = describe(hosted.get());
    EXPECT_NE(
        text.find("Corvala[About Corvala=app.showAbout|Settings\u2026=app.showSettings|Quit Corvala=app.terminate]"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Hide"), std::string::npos) << text;
    EXPECT_EQ(text.find("Show All"), std::string::npos) << text;
    EXPECT_NE(
        text.find(
            "File[New Window=app.newWindow|Open in Browser=win.openInBrowser|Close Window=win.performClose,Print\u2026=win.printPage]"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Help[Corvala Documentation=app.openDocumentation]"), std::string::npos) << text;
    EXPECT_EQ(text.find("Services"), std::string::npos);

    auto local = menuModel(Menus::build(true));
    const std::string localText = describe(local.get());
    EXPECT_NE(localText.find("File[New Window=app.newWindow|Open in Browser=win.openInBrowser,Copy Network Address=app.copyNetworkAddress|"
                             "Open Backups Folder=app.showBackups,Open Logs Folder=app.showLogs|"
                             "Close Window=win.performClose,Print\u2026=win.printPage]"),
        std::string::npos)
        << localText;
    EXPECT_NE(localText.find("Help[Corvala Documentation=app.openDocumentation,Open Data Folder=app.showDataFolder]"), std::string::npos)
        << localText;
}

} // namespace

namespace {

TEST(MenuBar, RelabelChangesOneItemInPlace)
{
    auto model = menuModel(Menus::build(false));
    const std::string before = describe(model.get());
    ASSERT_NE(before.find("View[Reload Page=win.reloadPage|Actual Size=win.actualSize,Zoom In=win.zoomIn,Zoom Out=win.zoomOut|"
                          "Enter Full Screen=win.toggleFullScreen]"),
        std::string::npos)
        << before;
    EXPECT_TRUE(relabel(model.get(), "win.toggleFullScreen", "Exit Full Screen"));
    std::string expected = before;
    expected.replace(expected.find("Enter Full Screen"), std::string("Enter Full Screen").size(), "Exit Full Screen");
    EXPECT_EQ(describe(model.get()), expected);
    EXPECT_FALSE(relabel(model.get(), "win.noSuchCommand", "Nothing"));
    EXPECT_EQ(describe(model.get()), expected);
}

TEST(MenuBar, WindowMenuEndsInTheListOfOpenWindows)
{
    GObjectPtr<GMenu> list;
    auto model = menuModel(Menus::build(false), &list);
    ASSERT_TRUE(list);
    fillWindowList(list.get(), { { "Books", 1 }, { "Corvala", 3 } });
    const std::string text = describe(model.get());
    EXPECT_NE(text.find("Window[Minimize=win.performMiniaturize,Maximize=win.performZoom|Downloads=app.showDownloads|Bring All to "
                        "Front=app.arrangeInFront|"
                        "Books=app.presentWindow,Corvala=app.presentWindow]"),
        std::string::npos)
        << text;
    g_autoptr(GVariant) target
        = g_menu_model_get_item_attribute_value(G_MENU_MODEL(list.get()), 1, G_MENU_ATTRIBUTE_TARGET, G_VARIANT_TYPE_UINT32);
    ASSERT_TRUE(target);
    EXPECT_EQ(g_variant_get_uint32(target), 3u);
    fillWindowList(list.get(), {});
    EXPECT_EQ(g_menu_model_get_n_items(G_MENU_MODEL(list.get())), 0);
}

} // namespace
