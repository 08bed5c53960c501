#pragma once

#include "platform/Controls.h"
#include "platform/Nib.h"

// Every control of the main window and its menu that the application reaches, by the names the
// main interface file gives them: the one list of outlets. The interface file's loader fills
// them before launch; nothing assigns them after that. The controller holds them the way Qt code
// holds a generated form class; tests, the fuzz target and the benchmarks reach the window
// through the same list.
struct MainWindowOutlets {
    platform::Matrix* absoluteRelativeMatrix = nullptr;
    platform::Button* addButton = nullptr;
    platform::MenuItem* addMenuItem = nullptr;
    platform::Matrix* soundOnOffMatrix = nullptr;
    platform::Button* cancelButton = nullptr;
    platform::MenuItem* cancelMenuItem = nullptr;
    platform::TextField* dateField = nullptr;
    platform::TextField* dayField = nullptr;
    platform::Button* deleteButton = nullptr;
    platform::MenuItem* deleteMenuItem = nullptr;
    platform::TextField* hoursField = nullptr;
    platform::Slider* hoursSlider = nullptr;
    platform::Menu* mainMenu = nullptr;
    platform::Window* mainWindow = nullptr;
    platform::TextField* minutesField = nullptr;
    platform::Slider* minutesSlider = nullptr;
    platform::TextField* monthField = nullptr;
    platform::Matrix* repeatOnOffMatrix = nullptr;
    platform::Matrix* panelOnOffMatrix = nullptr;
    platform::TextField* reminderMessageField = nullptr;
    platform::TableView* remindersTable = nullptr;
    platform::Button* replaceButton = nullptr;
    platform::MenuItem* replaceMenuItem = nullptr;
    platform::TextField* secondsField = nullptr;
    platform::Slider* secondsSlider = nullptr;
    platform::TextField* timeField = nullptr;

    // Asks the loader for every outlet above, by name; each is required unless `need` says
    // otherwise.
    void bind(platform::NibBindings& bindings,
              platform::NibBindings::Need need = platform::NibBindings::Need::required);

    // The four radio matrices of the editor.
    std::vector<platform::Matrix*> matrices() const;
    // The six controls that follow the table selection: Cancel, Delete and Replace, buttons
    // first, then menu items.
    std::vector<platform::Control*> listActions() const;
};
