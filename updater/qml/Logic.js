// The message dialog's look for each dialog type (title, text, icon name, the
// names of its buttons, whether the text is rich text) and what its buttons do.
.pragma library

function quoted(name) {
    return "\"" + name + "\""
}

function escaped(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/\n/g, "<br>")
}

// Each button's caption.
var captions = { "yes": "Yes", "no": "No", "apply": "Apply", "cancel": "Cancel", "close": "Close",
                 "start": "Start Lorvane 5" }

// The action a button sends to the back end once the dialog has closed ("": none).
function actionOf(button) {
    switch (button) {
    case "yes": return "download"
    case "no": return "cancel"
    case "apply": return "replace"
    case "cancel": return "cancel"
    case "start": return "start"
    }
    return ""
}

// The button that closing the dialog's window (or Escape) stands for.
function closeButton(buttons) {
    if (buttons.indexOf("close") >= 0) return "close"
    if (buttons.indexOf("no") >= 0) return "no"
    if (buttons.indexOf("cancel") >= 0) return "cancel"
    return ""
}

function dialog(type, params) {
    var title, text, icon = "information", buttons = ["close"], rich = false
    var program = params.programName
    // The dialogs that end a replacement or rollback offer to start the program.
    var start = params.canStart ? ["start"] : []
    switch (type) {
    case "error":
        icon = "critical"
        title = "The updater encountered an error and cannot run."
        // The only dialog with markup: the link to the full installer (when the build names one).
        rich = true
        text = escaped(title)
        if (params.installerAddress !== "")
            text += " You may download the latest installer from the link below " +
                    "<a href=\"" + params.installerAddress + "\">" + escaped(params.installerAddress) + "</a>" +
                    " and update Lorvane manually."
        text += "<br><br>" + escaped(params.messageBoxError)
        break
    case "error2":
        icon = "critical"
        title = "The update was not successful"
        text = title + " however the update file is on your computer and you can complete this manually." +
               " Please go here: " + params.programFolder + "/" +
               " In this folder you should find two " + quoted(program) + " files." +
               " Look at the dates on these two files." +
               " Rename the older file to (" + program + ".old) and change the name of the second, newer file to " +
               quoted(program) + "\n\ncode: #00" + params.messageBoxError
        buttons = start.concat(["close"])
        break
    case "error3":
        icon = "critical"
        title = "We have attempted to roll back to the previous build and have not been successful."
        text = title + " Please contact the Help Desk." + "\n\ncode: #00" + params.messageBoxError
        buttons = start.concat(["close"])
        break
    case "last":
        title = "Your Machine is Up-To- Date."
        text = "Your machine is running the most recent build of Lorvane"
        break
    case "done":
        title = "Update Successful."
        text = title + " Lorvane has been successfully updated on your computer." +
               " If for some reason this new version doesn't work correctly you can roll back to your older version by going to " +
               " Help Button >> Rollback (or)" + " the \"LV Updater\" entry of the desktop's application menu"
        buttons = start.concat(["close"])
        break
    case "done_undo":
        title = "Rollback Successful."
        text = title + " We have successfully rolled back to the previous build on your machine."
        buttons = start.concat(["close"])
        break
    case "new":
        title = "A version 5 update is available."
        text = title + " Do you want to install it now?"
        buttons = ["yes", "no"]
        break
    case "downloaded":
        icon = "question"
        title = "The updated file was downloaded successfully."
        text = title + "\nPlease close Lorvane, by clicking the X button in the upper right corner of the UI." +
               " Once LV is closed, please click 'Apply' (below)."
        buttons = ["apply", "cancel"]
        break
    case "notsetup":
        title = "Updates are not set up in this build."
        text = title + " This build of Lorvane 5 was made without an update server and the key that signs its" +
               " releases, so LV Updater cannot check for updates or install them. Install a newer build the way" +
               " this one was installed. (Rollback still works.)"
        break
    default:
        icon = "critical"
        title = "LV Updater"
        text = "Unknown message " + type
    }
    return { "title": title, "text": text, "icon": icon, "buttons": buttons, "rich": rich }
}

// "name:x,y,w,h" for each item, in its window's coordinates: the log line that
// says where the buttons of a window or dialog are.
function placeOf(items) {
    var parts = []
    for (var i = 0; i < items.length; ++i) {
        var item = items[i]
        var p = item.mapToItem(null, 0, 0)
        parts.push(item.name + ":" + Math.round(p.x) + "," + Math.round(p.y) + "," +
                   Math.round(item.width) + "," + Math.round(item.height))
    }
    return parts.join(";")
}
