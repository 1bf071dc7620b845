#include "setup/setup_program.h"

#include "door/output/ansi_interpreter.h"
#include "door/startup/door_start.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "screen/cursor_unit.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/config_record.h"
#include "setup/door_file_saves.h"
#include "setup/field_editors.h"
#include "setup/file_notes.h"
#include "setup/live_view.h"
#include "setup/protocol_list.h"
#include "setup/screen_save_wait.h"
#include "setup/setup_screen.h"

namespace setup {

void RunSetupProgram() {
    screen::InitScreenToolkit();
    door::DoorSupportInit();
    door::AnsiStateInit();
    door::QXDoorUnitInit();
    screen::InitCursorUnit();

    screen::Screen.FieldNavKeys = 1;
    SetConfigDefaults();
    GetSetupDir();
    SetConfigPath();
    ReadConfig();

    if (IsProtocolModeArgument(platform::ParamStr(1))) RunProtocolList();

    // The screen shows the file as it is or not at all, and opens only where its save can be made.
    if (Program.ConfigReadFailure.status != platform::DosStatus::FileNotFound) platform::StopOn(Program.ConfigReadFailure);
    platform::RequireSavable(Program.ConfigFileName);
    DrawSetupScreen();
    StartLiveView(ConfigFileId::Record, Program.ConfigFileName, BytesOf(Program.LastUserConfigRead), ConfigBytes(), DrawOtherValues);
    RunFieldLoop();
    EndLiveView();
    ShowExitScreen();
    {
        // No other run's save between "missing" and the save; said below the
        // closing screen's text. A save that stops prints the changes.
        platform::NoteForAStop(ChangesAsSetLines({ConfigFileId::Record}, UnsavedChanges));
        platform::SaveLock lock({&Program.ConfigFileName}, ScreenSavePatience(ConfigFileId::Record, ClosingTextRows + 1));
        NotingCreation(WriteConfig, Program.ConfigFileName);
        platform::NoteForAStop({});
    }
    platform::Halt(0);
}

}  // namespace setup
