/*
 * Builds the main menu as plain data and derives the list of keyboard shortcuts from it. build()
 * fills one Menu after another and hangs each in the untitled top menu through carrying();
 * shortcutGroups() then walks such a tree and looks up each command's keys in the command table.
 * Menu items hold no keys themselves, so a key changed in that table reaches the shortcut list
 * without a change here. Titles that depend on a window's state come from fullScreenTitle() and
 * maximizeTitle().
 */
#include "core/app/Menus.h"

#include "core/app/Commands.h"
#include "core/base/AccessKeys.h"
#include "core/base/Product.h"
#include "core/base/Translation.h"

#include <utility>

namespace corvala::Menus {

namespace {

MenuItem item(std::string title, Command command)
{
    return MenuItem { MenuItem::Kind::Action, std::move(title), command, nullptr };
}

MenuItem carrying(Menu menu)
{
    // The title is copied to the item before the menu is moved away, so it stands both on the item
    // and in the submenu.
    MenuItem top { MenuItem::Kind::Submenu, menu.title };
    top.submenu = std::make_shared<const Menu>(std::move(menu));
    return top;
}

// A title as the Keyboard Shortcuts window lists it: without its access key
// and without the ellipsis that promises a dialog.
std::string shortcutTitle(const MenuItem& item)
{
    // The titles of these two items change with the window's state, so the list gives each a fixed
    // one: a neutral wording here, and the title of a window that is not maximized below.
    if (item.command == Command::FullScreen)
        return tr("Full Screen");
    if (item.command == Command::Maximize)
        return AccessKeys::withoutAccessKey(maximizeTitle(false));
    std::string title = AccessKeys::withoutAccessKey(item.title);
    const std::string ellipsis = "\u2026";
    // The comparison is by bytes, and the ellipsis takes three of them in UTF-8; the size check
    // keeps the subtraction from wrapping on a shorter title. "_Find…" ends up as "Find".
    if (title.size() >= ellipsis.size() && title.compare(title.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        title.erase(title.size() - ellipsis.size());
    return title;
}

Shortcut shortcut(std::string title, Command command)
{
    Shortcut answer { std::move(title), {} };
    // Keeps the table's order, in which the first key is the one the menu shows.
    for (auto key : Commands::entry(command).keys)
        answer.keys.emplace_back(key);
    return answer;
}

} // namespace

Menu build(bool local)
{
    const std::string name = Product::name();
    Menu main;

    // The application menu's access key is the name's first letter.
    Menu application { "_" + name };
    // The name is put in after the translation, so a language can place {1} where its grammar
    // wants it.
    application.items.push_back(item(fill(tr("_About {1}"), { name }), Command::About));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item(tr("_Settings\u2026"), Command::Preferences));
    application.items.push_back(MenuItem::separator());
    application.items.push_back(item(fill(tr("_Quit {1}"), { name }), Command::Quit));
    // A carried menu is held through a pointer to const, so all its items have to be added before
    // this call.
    main.items.push_back(carrying(std::move(application)));

    Menu file { tr("_File") };
    file.items.push_back(item(tr("_New Window"), Command::NewWindow));
    file.items.push_back(MenuItem::separator());
    file.items.push_back(item(tr("Open in _Browser"), Command::OpenInBrowser));
    // The branch brings its own separator. Without the local items, the one after the branch
    // directly follows Open in Browser, so two separators never meet.
    if (local) {
        file.items.push_back(item(tr("Copy Network _Address"), Command::CopyNetworkAddress));
        file.items.push_back(MenuItem::separator());
        file.items.push_back(item(tr("Open Bac_kups Folder"), Command::ShowBackups));
        file.items.push_back(item(tr("Open _Logs Folder"), Command::ShowLogs));
    }
    file.items.push_back(MenuItem::separator());
    file.items.push_back(item(tr("_Print\u2026"), Command::Print));
    file.items.push_back(item(tr("_Close Window"), Command::CloseWindow));
    main.items.push_back(carrying(std::move(file)));

    Menu edit { tr("_Edit") };
    edit.items.push_back(item(tr("_Undo"), Command::Undo));
    edit.items.push_back(item(tr("_Redo"), Command::Redo));
    edit.items.push_back(MenuItem::separator());
    edit.items.push_back(item(tr("Cu_t"), Command::Cut));
    edit.items.push_back(item(tr("_Copy"), Command::Copy));
    edit.items.push_back(item(tr("_Paste"), Command::Paste));
    edit.items.push_back(item(tr("Paste _Without Formatting"), Command::PasteWithoutFormatting));
    edit.items.push_back(item(tr("_Delete"), Command::Delete));
    edit.items.push_back(item(tr("Select _All"), Command::SelectAll));
    edit.items.push_back(MenuItem::separator());
    edit.items.push_back(item(tr("_Find\u2026"), Command::Find));
    edit.items.push_back(item(tr("Find _Next"), Command::FindNext));
    edit.items.push_back(item(tr("Find Pre_vious"), Command::FindPrevious));
    main.items.push_back(carrying(std::move(edit)));

    Menu view { tr("_View") };
    view.items.push_back(item(tr("_Reload Page"), Command::Reload));
    view.items.push_back(MenuItem::separator());
    view.items.push_back(item(tr("Reset _Zoom"), Command::ResetZoom));
    view.items.push_back(item(tr("Zoom _In"), Command::ZoomIn));
    view.items.push_back(item(tr("Zoom _Out"), Command::ZoomOut));
    view.items.push_back(MenuItem::separator());
    // The menu is built with the titles for a window that is neither full screen nor maximized;
    // the same functions give the titles for the other state.
    view.items.push_back(item(fullScreenTitle(false), Command::FullScreen));
    main.items.push_back(carrying(std::move(view)));

    Menu go { tr("_Go") };
    go.items.push_back(item(tr("_Back"), Command::GoBack));
    go.items.push_back(item(tr("_Forward"), Command::GoForward));
    go.items.push_back(item(tr("_Home"), Command::GoHome));
    main.items.push_back(carrying(std::move(go)));

    // The role marks this menu as the one that gets the list of open windows, so the items here
    // are only its fixed part.
    Menu window { tr("_Window"), Menu::Role::Windows };
    window.items.push_back(item(tr("_Minimize"), Command::Minimize));
    window.items.push_back(item(maximizeTitle(false), Command::Maximize));
    window.items.push_back(MenuItem::separator());
    window.items.push_back(item(tr("_Downloads"), Command::Downloads));
    main.items.push_back(carrying(std::move(window)));

    // The documentation item's title stays "Corvala" whatever the build names the product.
    Menu help { tr("_Help") };
    help.items.push_back(item(tr("Corvala _Documentation"), Command::Documentation));
    // Joins the documentation item's group, so no separator depends on it.
    if (local)
        help.items.push_back(item(tr("Open Data _Folder"), Command::ShowDataFolder));
    help.items.push_back(MenuItem::separator());
    help.items.push_back(item(tr("_Keyboard Shortcuts"), Command::Shortcuts));
    main.items.push_back(carrying(std::move(help)));

    return main;
}

std::string fullScreenTitle(bool fullScreen)
{
    return fullScreen ? tr("Exit _Full Screen") : tr("Enter _Full Screen");
}

std::string maximizeTitle(bool maximized)
{
    return maximized ? tr("_Restore") : tr("Ma_ximize");
}

std::vector<ShortcutGroup> shortcutGroups(const Menu& menu)
{
    std::vector<ShortcutGroup> groups;
    for (const auto& top : menu.items) {
        // Only items that carry a submenu make a group; an action or separator placed directly in
        // the top menu is not listed.
        if (!top.submenu)
            continue;
        ShortcutGroup group { AccessKeys::withoutAccessKey(top.title), {} };
        for (const auto& entry : top.submenu->items) {
            // The kind is tested first because a separator also has a command, the default About,
            // and would otherwise be looked up as that. Commands without keys are left out, as
            // there is nothing to show for them.
            if (entry.kind != MenuItem::Kind::Action || Commands::entry(entry.command).keys.empty())
                continue;
            group.shortcuts.push_back(shortcut(shortcutTitle(entry), entry.command));
            // The reload that bypasses the cache has keys and no item of its own.
            if (entry.command == Command::Reload)
                group.shortcuts.push_back(shortcut(tr("Reload Without the Cache"), Command::ReloadFromOrigin));
        }
        // A menu in which no command has a key gets no heading.
        if (!group.shortcuts.empty())
            groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace corvala::Menus
