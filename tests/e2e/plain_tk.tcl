# Corvalet's window as plain Tk builds it: the same title, widgets and places,
# its icon read as Tk reads a file, and a Copy that puts the lower field on the
# clipboard, but none of the program's own defences. The controls of the
# end-to-end tests use it: an attack that the program withstands is shown to
# work here, so its test is seen to be able to fail. The benchmarks' floor
# adds a Generate to it.

package require Tk
tk appname corvalet  ;# the program's name, for send to find it by

label .creditLabel -text "Made by the Corvalet developers" -font {Helvetica 6} -foreground grey
place .creditLabel -x 0 -y 0
button .generateButton -text Generate
place .generateButton -x 165 -y 90
button .clearButton -text Clear
place .clearButton -x 120 -y 90
button .copyButton -text Copy -command {
    clipboard clear
    clipboard append -- [.passwordOutput get]
    tk_messageBox -parent . -title "Password Copied!" -icon info -type ok \
        -message "Your password has been copied to your clipboard."
}
place .copyButton -x 230 -y 90
label .indicationLabel -text "Indicate the number of characters you want in your password." \
    -font {Helvetica 10}
place .indicationLabel -x 10 -y 20
entry .maxNumberEntry -borderwidth 2 -width 4
place .maxNumberEntry -x 180 -y 50
entry .passwordOutput -borderwidth 2 -width 30
place .passwordOutput -x 100 -y 130

wm title . Corvalet
if {[file exists icon.ico]} {
    package require img::ico
    set icons {}
    for {set index 0} {$index < 16} {incr index} {
        if {[catch {image create photo -file icon.ico -format [list ico -index $index]} icon]} {
            break
        }
        lappend icons $icon
    }
    wm iconphoto . -default {*}$icons
}
wm geometry . 383x180
