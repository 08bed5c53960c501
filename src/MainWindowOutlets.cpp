/*
 * Ties the outlet names of the interface file to the pointer members of one struct. Binding comes
 * first and only registers where each pointer is kept; a load then fills them, and the two lists
 * copy out whatever the pointers hold at the time of the call.
 */
#include "MainWindowOutlets.h"

void MainWindowOutlets::bind(platform::NibBindings& bindings, platform::NibBindings::Need need) {
    // The bindings keep the address of each member, so this struct must neither move nor be
    // destroyed while they are in use.
    bindings.outlet("absoluteRelativeMatrix", absoluteRelativeMatrix, need)
        .outlet("addButton", addButton, need)
        .outlet("addMenuItem", addMenuItem, need)
        .outlet("soundOnOffMatrix", soundOnOffMatrix, need)
        .outlet("cancelButton", cancelButton, need)
        .outlet("cancelMenuItem", cancelMenuItem, need)
        .outlet("dateField", dateField, need)
        .outlet("dayField", dayField, need)
        .outlet("deleteButton", deleteButton, need)
        .outlet("deleteMenuItem", deleteMenuItem, need)
        .outlet("hoursField", hoursField, need)
        .outlet("hoursSlider", hoursSlider, need)
        .outlet("mainMenu", mainMenu, need)
        .outlet("mainWindow", mainWindow, need)
        .outlet("minutesField", minutesField, need)
        .outlet("minutesSlider", minutesSlider, need)
        .outlet("monthField", monthField, need)
        .outlet("repeatOnOffMatrix", repeatOnOffMatrix, need)
        .outlet("panelOnOffMatrix", panelOnOffMatrix, need)
        .outlet("reminderMessageField", reminderMessageField, need)
        .outlet("remindersTable", remindersTable, need)
        .outlet("replaceButton", replaceButton, need)
        .outlet("replaceMenuItem", replaceMenuItem, need)
        .outlet("secondsField", secondsField, need)
        .outlet("secondsSlider", secondsSlider, need)
        .outlet("timeField", timeField, need);
}

std::vector<platform::Matrix*> MainWindowOutlets::matrices() const {
    // After a load with optional outlets an entry may be null, so callers test each one before
    // use.
    return {absoluteRelativeMatrix, repeatOnOffMatrix, soundOnOffMatrix, panelOnOffMatrix};
}

std::vector<platform::Control*> MainWindowOutlets::listActions() const {
    return {cancelButton,   deleteButton,   replaceButton,
            cancelMenuItem, deleteMenuItem, replaceMenuItem};
}
