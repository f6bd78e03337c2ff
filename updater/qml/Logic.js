// The message dialog's look for each dialog type: title, text, icon name and
// the names of its buttons.
.pragma library

function quoted(name) {
    return "\"" + name + "\""
}

function escaped(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/\n/g, "<br>")
}

function dialog(type, params) {
    var title, text, icon = "information", buttons = ["close"]
    var program = params.programName
    switch (type) {
    case "error":
        icon = "critical"
        title = "The updater encountered an error and cannot run."
        // The only dialog with markup: the link to the full installer.
        text = escaped(title) + " You may download the latest installer from the link below " +
               "<a href=\"" + params.installerAddress + "\">" + escaped(params.installerAddress) + "</a>" +
               " and update Lorvane manually." + "<br><br>" + escaped(params.messageBoxError)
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
        break
    case "error3":
        icon = "critical"
        title = "We have attempted to roll back to the previous build and have not been successful."
        text = title + " Please contact the Help Desk." + "\n\ncode: #00" + params.messageBoxError
        break
    case "last":
        title = "Your Machine is Up-To- Date."
        text = "Your machine is running the most recent build of Lorvane"
        break
    case "done":
        title = "Update Successful."
        text = title + " Lorvane has been successfully updated on your computer." +
               " If for some reason this new version doesn't work correctly you can roll back to your older version by going to " +
               " Help Button >> Rollback (or)" + " Start Button >> Programs >> Lorvane 5 >> LV Updater"
        break
    case "done_undo":
        title = "Rollback Successful."
        text = title + " We have successfully rolled back to the previous build on your machine."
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
    default:
        icon = "critical"
        title = "LV Updater"
        text = "Unknown message " + type
    }
    return { "title": title, "text": text, "icon": icon, "buttons": buttons }
}
