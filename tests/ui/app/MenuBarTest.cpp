/*
 * Checks the application's menu without showing a window: the keys a GtkApplication carries are
 * compared with the command table, and menu models are turned into text that is searched for
 * expected fragments. A menu goes from Menus::build() through menuModel() to a GMenuModel, and
 * describe() writes that model out, so the tests of order, relabelling and the window list all
 * rest on its format. relabel() and fillWindowList() then change a model that already exists, and
 * a second describe() of the same model has to show the change.
 */
#include "ui/app/MenuBar.h"
#include "core/app/Commands.h"
#include "core/app/Menus.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>

using namespace corvala;
using namespace corvala::ui;

namespace {

// Every key of the command table is one GTK reads, and the application
// carries each for its command's action, the menu's own first.
TEST(MenuBar, TheApplicationCarriesTheKeysOfTheCommandTable)
{
    auto application = GObjectPtr<GtkApplication>::adopt(gtk_application_new("org.corvala.AcceleratorsTest", G_APPLICATION_NON_UNIQUE));
    installAccelerators(application.get());
    for (const auto& entry : Commands::all()) {
        const std::string detailed = Commands::detailedAction(entry.command);
        g_auto(GStrv) accels = gtk_application_get_accels_for_action(application.get(), detailed.c_str());
        std::vector<std::string> carried;
        for (char** accel = accels; accel && *accel; ++accel)
            carried.emplace_back(*accel);
        // This has to stop the test, because the loop below indexes entry.keys with positions from
        // carried. A command without keys gives zero on both sides, and the loop is skipped.
        ASSERT_EQ(carried.size(), entry.keys.size()) << detailed;
        for (std::size_t index = 0; index < carried.size(); ++index) {
            guint key = 0;
            GdkModifierType modifiers {};
            // Both spellings are parsed and their key values compared, since GTK may write an
            // accelerator otherwise than it was given: "<Ctrl>q" and "<Primary>q" are the same key
            // on Linux. Parsing sets the key to 0 on failure, so the check for 0 keeps two
            // unreadable strings from passing as equal.
            gtk_accelerator_parse(std::string(entry.keys[index]).c_str(), &key, &modifiers);
            EXPECT_NE(key, 0u) << entry.keys[index] << " parses";
            guint carriedKey = 0;
            GdkModifierType carriedModifiers {};
            gtk_accelerator_parse(carried[index].c_str(), &carriedKey, &carriedModifiers);
            EXPECT_EQ(carriedKey, key) << detailed;
            EXPECT_EQ(carriedModifiers, modifiers) << detailed;
        }
    }
    // GTK shows the first accelerator of an action beside its menu item, so the position counts
    // here, not just the presence.
    g_auto(GStrv) back = gtk_application_get_accels_for_action(application.get(), "win.go-back");
    ASSERT_TRUE(back && back[0]);
    EXPECT_STREQ(back[0], "<Alt>Left") << "the menu shows the Linux key";
}

// The menu model as text: "[" and "]" around submenus, "|" between sections.
std::string describe(GMenuModel* model)
{
    std::string out;
    const int count = g_menu_model_get_n_items(model);
    for (int index = 0; index < count; ++index) {
        // A section is written by its own call, which starts with an empty string, and joined
        // without brackets. The first one adds no "|": sections "a,b" and "c" give "a,b|c". The
        // link comes back as a new reference, hence the unref, as for the submenu below.
        if (GMenuModel* section = g_menu_model_get_item_link(model, index, G_MENU_LINK_SECTION)) {
            if (!out.empty())
                out += "|";
            out += describe(section);
            g_object_unref(section);
            continue;
        }
        g_autofree char* label = nullptr;
        g_autofree char* action = nullptr;
        // A missing attribute leaves its pointer null, which is why label and action are tested
        // before use. Labels keep their mnemonic underscores.
        g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        // The comma goes between neighbours only. After the start, a "|" or a "[" nothing is
        // added, so two items of one section read "_Minimize=win.minimize,Ma_ximize=win.maximize".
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

TEST(MenuBar, ModelKeepsOrderAndSections)
{
    auto hosted = menuModel(Menus::build(false));
    const std::string text = describe(hosted.get());
    // The fragment runs from the title to the closing bracket, so an item too many, one missing or
    // one in another section fails as well as a wrong label.
    EXPECT_NE(text.find("_Corvala[_About Corvala=app.about|_Settings\u2026=app.preferences|_Quit Corvala=app.quit]"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Hide"), std::string::npos) << text;
    EXPECT_EQ(text.find("Show All"), std::string::npos) << text;
    EXPECT_EQ(text.find("Services"), std::string::npos);
    EXPECT_NE(text.find("_File[_New Window=app.new-window|Open in _Browser=win.open-in-browser|_Print\u2026=win.print,"
                        "_Close Window=win.close]"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("_Help[Corvala _Documentation=app.help|_Keyboard Shortcuts=app.shortcuts]"), std::string::npos) << text;

    // With true the File menu gains the network address, backups and logs items, and Help gains
    // the data folder; the other items of these two menus keep their order around them.
    auto local = menuModel(Menus::build(true));
    const std::string localText = describe(local.get());
    EXPECT_NE(localText.find("_File[_New Window=app.new-window|Open in _Browser=win.open-in-browser,"
                             "Copy Network _Address=app.copy-network-address|"
                             "Open Bac_kups Folder=app.show-backups,Open _Logs Folder=app.show-logs|"
                             "_Print\u2026=win.print,_Close Window=win.close]"),
        std::string::npos)
        << localText;
    EXPECT_NE(
        localText.find("_Help[Corvala _Documentation=app.help,Open Data _Folder=app.show-data-folder|_Keyboard Shortcuts=app.shortcuts]"),
        std::string::npos)
        << localText;
}

} // namespace

namespace {

TEST(MenuBar, RelabelChangesOneItemInPlace)
{
    auto model = menuModel(Menus::build(false));
    const std::string before = describe(model.get());
    ASSERT_NE(before.find("_View[_Reload Page=win.reload|Reset _Zoom=win.zoom-reset,Zoom _In=win.zoom-in,Zoom _Out=win.zoom-out|"
                          "Enter _Full Screen=win.fullscreen]"),
        std::string::npos)
        << before;
    EXPECT_TRUE(relabel(model.get(), "win.fullscreen", "Exit _Full Screen"));
    std::string expected = before;
    // The assertion above proved that the label occurs in the text; without it find() could return
    // npos, on which replace() throws. Comparing the whole text afterwards shows that no other
    // item moved or changed.
    expected.replace(expected.find("Enter _Full Screen"), std::string("Enter _Full Screen").size(), "Exit _Full Screen");
    EXPECT_EQ(describe(model.get()), expected);
    // An action the model lacks is reported by false and leaves the model as it was.
    EXPECT_FALSE(relabel(model.get(), "win.noSuchCommand", "Nothing"));
    EXPECT_EQ(describe(model.get()), expected);
}

TEST(MenuBar, WindowMenuEndsInTheListOfOpenWindows)
{
    // menuModel() hands out the list through its second argument. The list is part of the model,
    // so filling it shows up in describe() of the model without a rebuild.
    GObjectPtr<GMenu> list;
    auto model = menuModel(Menus::build(false), &list);
    ASSERT_TRUE(list);
    fillWindowList(list.get(), { { "Books", 1 }, { "Corvala", 3 } });
    const std::string text = describe(model.get());
    EXPECT_NE(text.find("_Window[_Minimize=win.minimize,Ma_ximize=win.maximize|_Downloads=app.downloads|"
                        "Books=app.present-window,Corvala=app.present-window]"),
        std::string::npos)
        << text;
    // Item 1 is "Corvala", whose id is 3, so the target is shown to carry the id and not the
    // position. The value would be null if it had another type than uint32.
    g_autoptr(GVariant) target
        = g_menu_model_get_item_attribute_value(G_MENU_MODEL(list.get()), 1, G_MENU_ATTRIBUTE_TARGET, G_VARIANT_TYPE_UINT32);
    ASSERT_TRUE(target);
    EXPECT_EQ(g_variant_get_uint32(target), 3u);
    // Filling replaces what was there: after the two entries above, an empty list leaves none.
    fillWindowList(list.get(), {});
    EXPECT_EQ(g_menu_model_get_n_items(G_MENU_MODEL(list.get())), 0);
}

} // namespace
