# Shared by the screensaver tests at 1920 x 1080: the title's word measured
# in screenshots against the model tool's frames of the same size. The word
# "tobuna" (6 to 12 s into the title) lies flat in the picture's plane but
# for its nod, so its width in pixels is the same wherever it slides, as
# long as it is wholly in view: a hack that stretched a 4:3 picture over a
# 16:9 window would draw it a third wider. Source after common.sh.

# The letters' colour: the font's diffuse (1, 0.82, 0.25), unlit.
letters='rgb(255,209,64)'

# The width of the letters in a picture when they lie wholly inside it (not
# touching its left or right edge); nothing when they do not, or when there
# are none.
word_width() {
    local box width height left
    # Isolated pixels of the letters' colour where other colours blend at
    # multisampled edges (a mouse's orange over the white ground) are
    # opened away; the letters are solid far wider than that.
    box=$(convert "$1" -fuzz 1% -fill black +opaque "$letters" -fill white -opaque "$letters" \
        -morphology Open Square:1 -format '%@ %w' info: 2>/dev/null)
    read -r box width <<<"$box"
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
    local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
    left=${BASH_REMATCH[3]}
    [ "$w" -gt 0 ] && [ "$h" -gt 50 ] && [ "$left" -gt 0 ] && [ $((left + w)) -lt "$width" ] && echo "$w"
}

# The least and greatest widths of the word wholly in view in the model
# tool's title frames of $2 x $3 ($1: tobuna-model; from the repository
# root), over its nods: sets word_least and word_most.
reference_widths() {
    local tool=$1 t w
    word_least=100000 word_most=0
    for t in 9000 9200 10400 10600 10800 11000; do
        "$tool" title "$tmp/reference.png" --time $t --size "${2}x${3}" >/dev/null 2>&1 \
            || fail "tobuna-model title at $t ms"
        w=$(word_width "$tmp/reference.png")
        [ -n "$w" ] || fail "the word is not wholly in view in the reference at $t ms"
        [ "$w" -lt "$word_least" ] && word_least=$w
        [ "$w" -gt "$word_most" ] && word_most=$w
    done
    return 0
}

# Watches the title in screenshots taken by the command "$2..." (given the
# file to write) while process $1 runs, until the word "tobuna" has been
# seen wholly in view at least 3 times and is gone again, or 45 s have
# passed. A word is taken for "tobuna" when its width is within 0.7 to 1.25
# times the reference's: "by" and "kov" are narrower, "trolvenki" wider.
# (Stretched by a third, "tobuna" would be left out and "kov" taken for it.)
# Sets matched to the screenshots whose word is as wide as the reference's,
# within 3 % (a ball in front may shorten one, never widen it), widest to
# the widest of those (kept as $tmp/widest.png), and others to the widths
# of the rest: a screenshot taken as the next word slides in measures both
# words' letters at once.
watch_word() {
    local hack=$1 start=$SECONDS seen=0 w
    shift
    widest= matched=0 others=
    while [ $((SECONDS - start)) -lt 45 ]; do
        kill -0 "$hack" 2>/dev/null || fail "the hack ended by itself"
        "$@" "$tmp/shot.png" 2>/dev/null || continue
        w=$(word_width "$tmp/shot.png")
        if [ -n "$w" ] && [ $((w * 100)) -ge $((word_least * 70)) ] &&
            [ $((w * 100)) -le $((word_most * 125)) ]; then
            seen=$((seen + 1))
            if [ $((w * 100)) -ge $((word_least * 97)) ] && [ $((w * 100)) -le $((word_most * 103)) ]; then
                matched=$((matched + 1))
                if [ -z "$widest" ] || [ "$w" -gt "$widest" ]; then
                    widest=$w
                    cp "$tmp/shot.png" "$tmp/widest.png"
                fi
            else
                others+="$w "
            fi
        elif [ "$seen" -ge 3 ]; then
            return 0
        fi
    done
    return 0
}

# Fails unless the word was seen as wide as the reference's in a screenshot
# (after watch_word); $1 names what was watched.
check_word_width() {
    local what=$1
    [ "$matched" -ge 1 ] || fail "$what: the word was never as wide as the tool's ($word_least" \
        "to $word_most pixels); widths seen: ${others:-none}: the picture is stretched"
    echo "$what: the word ${widest} pixels wide in $matched screenshots (the tool's: $word_least" \
        "to $word_most)${others:+; other widths seen: $others}"
}
