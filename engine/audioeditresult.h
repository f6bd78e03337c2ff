// Result codes of the block-wise file edits and conversions.
#pragma once

enum AudioEditResult : int {
    AudioEditOk = 0,                      // the destination is written completely
    AudioEditWrongLayout = 1,             // the source has the wrong channel layout for the edit
    AudioEditSourceNotOpened = 2,         // the source (or its second handle) cannot be opened
    AudioEditDestinationNotCreated = 3,   // the destination (or the converter) cannot be made
    AudioEditInsertNotOpened = 4,         // the file to insert cannot be opened or has the wrong layout
    AudioEditWriteFailed = 5,             // a block was written short (disk full) or a read failed
    AudioEditCancelled = 6,               // the user stopped it; the destination is incomplete
};
