# The floor for Corvalet's window: the same seven widgets, the same icon, title
# and size, and a Generate written in plain Tcl, run by wish. Corvalet's own
# start-up and Generate are measured against this.

package require Tk

set characterslist [split {<>abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789&~#{([-|_@)]°=+}£$%*/;,?!§.} ""]

proc LetsGenerate {} {
    set text [.maxNumberEntry get]
    if {$text eq ""} {
        tk_messageBox -parent . -title "Values Error" -icon error -type ok \
            -message "Please enter a number of characters."
        return
    }
    set count [string trim $text]
    if {![string is integer -strict $count]} {
        tk_messageBox -parent . -title "Values Error" -icon error -type ok \
            -message "The amount of characters must be a number."
        return
    }
    if {$count < 7 || $count > 299} {
        tk_messageBox -parent . -title "Values Error" -icon error -type ok \
            -message "The amount of characters must be between 7 and 299."
        return
    }
    # Bytes below 182, twice 91, map without bias; the rest are drawn again.
    set password ""
    set random [open /dev/urandom rb]
    while {[string length $password] < $count} {
        binary scan [read $random [expr {2 * $count}]] cu* values
        foreach value $values {
            if {$value < 182 && [string length $password] < $count} {
                append password [lindex $::characterslist [expr {$value % 91}]]
            }
        }
    }
    close $random
    .passwordOutput delete 0 end
    .passwordOutput insert 0 $password
    puts "Password generated!"
    flush stdout
}

label .creditLabel -text "Made by the Corvalet developers" -font {Helvetica 6} -foreground grey
place .creditLabel -x 0 -y 0
button .generateButton -text Generate -command LetsGenerate
place .generateButton -x 165 -y 90
button .clearButton -text Clear
place .clearButton -x 120 -y 90
button .copyButton -text Copy
place .copyButton -x 230 -y 90
label .indicationLabel -text "Indicate the number of characters you want in your password." \
    -font {Helvetica 10}
place .indicationLabel -x 10 -y 20
entry .maxNumberEntry -borderwidth 2 -width 4
place .maxNumberEntry -x 180 -y 50
entry .passwordOutput -borderwidth 2 -width 30
place .passwordOutput -x 100 -y 130

wm title . Corvalet
package require img::ico
set icons {}
for {set index 0} {$index < 16} {incr index} {
    if {[catch {image create photo -file icon.ico -format [list ico -index $index]} icon]} {
        break
    }
    lappend icons $icon
}
wm iconphoto . -default {*}$icons
wm geometry . 383x180
