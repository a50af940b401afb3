# The guide's quoted blocks of one kind, each under the comment that names its case
# (only blank lines between):
#   <!-- MARKER: NAME -->
#   ```KIND
# awk -v dir=DIR -v marker=MARKER -v kind=KIND -f guide_blocks.awk GUIDE writes
# DIR/NNN.case, NNN.line and NNN.txt for each such block, in the guide's order, and
# prints a line for every block without a case or without a line other than "...",
# and for every case comment without a block right below it.
function Orphan() {
    if (pending != "")
        printf "the %s comment on line %d (%s) has no %s block right below it\n", marker, pending_line, pending, kind
    pending = ""
}
inside == "quoted" && /^```$/ {
    inside = ""
    close(file ".txt")
    if (lines == 0)
        printf "the %s block on line %d quotes no line\n", kind, start
    next
}
inside == "quoted" { print > (file ".txt"); if ($0 != "...") lines++; next }
inside == "other" && /^```/ { inside = ""; next }
inside == "other" { next }
$0 ~ ("^<!-- " marker ": [a-z0-9-]+ -->$") { Orphan(); pending = $3; pending_line = NR; next }
$0 == "```" kind {
    if (pending == "")
        printf "the %s block on line %d names no case\n", kind, NR
    count++
    file = sprintf("%s/%03d", dir, count)
    print pending > (file ".case"); close(file ".case")
    print NR > (file ".line"); close(file ".line")
    printf "" > (file ".txt")
    inside = "quoted"; start = NR; lines = 0; pending = ""
    next
}
/^```/ { Orphan(); inside = "other"; next }
/^[[:space:]]*$/ { next }
{ Orphan() }
END { Orphan(); if (inside != "") printf "a code block is still open at the end\n" }
