# What the tests share that read a document's quoted blocks: the guide's that start
# with the command that printed them (zuna-check's and zuna-live's), and the
# README's commands. Needs GUIDE (the document) and WORK set.

BLOCKS_AWK="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/guide_blocks.awk"

# QuotedBlocks MARKER KIND DIR: writes DIR/NNN.case, NNN.line and NNN.txt for each
# KIND block of GUIDE under a MARKER comment; prints guide_blocks.awk's problems
QuotedBlocks()
{
    mkdir -p "$3"
    awk -v dir="$3" -v marker="$1" -v kind="$2" -f "$BLOCKS_AWK" "$GUIDE"
}

# ExtractCommandBlocks MARKER PROGRAM: writes WORK/blocks/NAME.line, NAME.command and
# NAME.txt for each MARKER-output block of the guide; prints a line for every block
# without a case or a command, a case quoted twice, and every case comment without
# a block
ExtractCommandBlocks()
{
    local marker="$1" program="$2" numbered name line
    QuotedBlocks "$marker" "$marker-output" "$WORK/numbered"
    for numbered in "$WORK"/numbered/*.case; do
        [ -f "$numbered" ] || continue
        numbered="${numbered%.case}"
        name="$(cat "$numbered.case")"
        line="$(cat "$numbered.line")"
        [ -n "$name" ] || name="unnamed-$line"
        [ -f "$WORK/blocks/$name.line" ] && echo "the case $name is quoted twice (line $line)"
        cp "$numbered.line" "$WORK/blocks/$name.line"
        # The first line is the command, after its "$ "; the rest what it prints
        head -n 1 "$numbered.txt" | grep -qE "^\\\$ $program( |\$)" ||
            echo "the $marker-output block on line $line does not start with a line \"\$ $program ...\""
        head -n 1 "$numbered.txt" | cut -c 3- > "$WORK/blocks/$name.command"
        tail -n +2 "$numbered.txt" > "$WORK/blocks/$name.txt"
    done
}
