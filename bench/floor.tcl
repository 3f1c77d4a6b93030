# The floor for Corvalet's window: the same window as plain Tk builds it
# (tests/e2e/plain_tk.tcl), with a Generate written in plain Tcl, run by wish.
# Corvalet's own start-up and Generate are measured against this.

source [file join [file dirname [info script]] .. tests e2e plain_tk.tcl]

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

.generateButton configure -command LetsGenerate
