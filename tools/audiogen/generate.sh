#!/usr/bin/env bash
# Generates the game's sound clips into content/audio (or the folder given as $1).
# Needs sox; speech uses espeak-ng when it is installed and falls back to tones.
# The output is committed: run this again after changing a clip, and commit the result.
# Every run gives the same files (sox -R seeds its noise; espeak-ng is deterministic).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=prelude.sh
source "$here/prelude.sh"

have_espeak=0
command -v espeak-ng >/dev/null 2>&1 && have_espeak=1

# synth NAME SOX-ARGS...: one generated clip, normalised just below full scale.
synth() {
  local name="$1"
  shift
  sox -R -V1 -n "${fmt[@]}" "$tmp/raw.wav" "$@"
  sox -R "$tmp/raw.wav" "${fmt[@]}" "$out/$name.wav" gain -n -1
}

# note FILE FREQ LEN [TYPE]: a short enveloped note into the scratch folder.
note() {
  local file="$1" freq="$2" len="$3" type="${4:-sine}"
  sox -R -V1 -n "${fmt[@]}" "$tmp/$file.wav" synth "$len" "$type" "$freq" \
    fade q 0.004 "$len" "$(echo "$len * 0.7" | bc -l)"
}

# seq NAME FILE...: concatenates scratch files into a clip.
seq_clip() {
  local name="$1"
  shift
  local files=()
  for f in "$@"; do files+=("$tmp/$f.wav"); done
  sox -R "${files[@]}" "${fmt[@]}" "$tmp/seq.wav"
  sox -R "$tmp/seq.wav" "${fmt[@]}" "$out/$name.wav" gain -n -1
}

# (The null input runs at our rate, so a length in samples, "123s", is exact.)
gap() { sox -R -V1 -r "$rate" -n "${fmt[@]}" "$tmp/$1.wav" trim 0 "$2"; }

# ---- weapons: each shot is three layers mixed ----
# punch: a falling sine thump; mechanics: the action's click a few ms later; tail: the
# crack's reverb, whose size and length tell the weapons apart at a distance.
# mix NAME FILE...: sums scratch files at full level into a normalised clip.
mix_clip() {
  local name="$1"
  shift
  local args=()
  # Each layer at half level leaves headroom; the clip is normalised afterwards.
  for f in "$@"; do args+=(-v 0.5 "$tmp/$f.wav"); done
  sox -R -m "${args[@]}" "${fmt[@]}" "$tmp/mix.wav"
  sox -R "$tmp/mix.wav" "${fmt[@]}" "$out/$name.wav" gain -n -1
}
part() {  # FILE SOX-SYNTH-ARGS...: a scratch layer
  local file="$1"
  shift
  sox -R -V1 -n "${fmt[@]}" "$tmp/$file.wav" "$@"
}
# shot NAME PUNCH_HZ PUNCH_LEN CRACK_LP DRIVE MECH_HZ MECH_DELAY TAIL_REVERB TAIL_ROOM TAIL_LEN
shot() {
  local name="$1" phz="$2" plen="$3" lp="$4" drive="$5" mhz="$6" mdel="$7"
  local rev="$8" room="$9" tlen="${10}"
  part punch synth "$plen" sine "$phz:$(echo "$phz * 0.3" | bc -l)" overdrive 6 \
    fade q 0.002 "$plen" "$(echo "$plen * 0.9" | bc -l)" gain -2
  part crack synth 0.06 whitenoise lowpass "$lp" overdrive "$drive" fade l 0 0.06 0.058
  part mech synth 0.025 square "$mhz" whitenoise mix highpass 1500 fade l 0 0.025 0.024 \
    pad "$mdel" gain -12
  part tail synth 0.06 whitenoise lowpass "$lp" fade l 0 0.06 0.058 pad 0 "$tlen" \
    reverb -w "$rev" 60 "$room" gain -6
  mix_clip "$name" punch crack mech tail
}
#    name            punch   crack       mech        tail (reverberance, room, length)
shot shot_pistol     180 0.10 3500 8    2600 0.035  40 40 0.35
shot shot_rifle      140 0.14 4500 14   2200 0.030  60 70 0.60
shot shot_smg        200 0.09 5000 10   3000 0.025  35 40 0.30
shot shot_shotgun     90 0.22 2500 18   1400 0.045  70 90 0.80
shot shot_sniper      70 0.28 3200 20   1800 0.050  95 100 1.30
shot npc_shot_rifle  150 0.13 3800 12   2200 0.030  60 70 0.55
shot shot_pickup_gun 110 0.18 3000 16   1600 0.040  65 80 0.70

# The rocket: a low thump, the motor's roar, the tube's clank, a long open-air tail.
part punch synth 0.3 sine 90:30 overdrive 8 fade q 0.005 0.3 0.25
part crack synth 0.8 brownnoise whitenoise mix lowpass 1800 overdrive 10 fade l 0.02 0.8 0.7
part mech synth 0.04 square 700 whitenoise mix bandpass 1200 600 fade l 0 0.04 0.038 gain -10
part tail synth 0.2 brownnoise lowpass 1200 fade l 0 0.2 0.18 pad 0 1.2 reverb -w 90 60 100 gain -4
mix_clip shot_rocket punch crack mech tail
# The bow: the string's twang, the limbs' knock, a short whoosh as the arrow leaves.
part punch synth 0.3 pluck 98 fade l 0 0.3 0.28
part mech synth 0.03 brownnoise sine mix 420 bandpass 600 300 fade l 0 0.03 0.028 gain -4
part tail synth 0.25 pinknoise bandpass 1800 1200 fade h 0.05 0.25 0.18 gain -10
mix_clip shot_bow punch mech tail
# Swings: air through a band that rises, and a small room's echo of it.
swing() {  # NAME CENTRE WIDTH LEN
  part punch synth "$4" pinknoise bandpass "$2" "$3" fade h "$(echo "$4 * 0.35" | bc -l)" "$4" \
    "$(echo "$4 * 0.5" | bc -l)"
  part tail synth "$4" pinknoise bandpass "$2" "$3" fade h "$(echo "$4 * 0.35" | bc -l)" "$4" \
    "$(echo "$4 * 0.5" | bc -l)" pad 0 0.15 reverb -w 30 50 30 gain -10
  mix_clip "$1" punch tail
}
swing knife_swing 2400 1200 0.18
swing melee_swing 900 500 0.25
swing grenade_throw 600 300 0.30

# ---- weapon handling: foley made of clacks, slides and rustles ----
# clack FILE FREQ LEN [GAIN]: a hard plastic-and-metal hit ringing at FREQ.
clack() {
  part "$1" synth "$3" whitenoise sine mix "$2" sine mix "$(echo "$2 * 1.51" | bc -l)" \
    bandpass "$2" "$(echo "$2 * 0.8" | bc -l)" fade l 0 "$3" "$(echo "$3 * 0.95" | bc -l)" \
    gain "${4:-0}"
}
# slide FILE LEN CENTRE: metal dragged over metal (a bolt, a slide, a magazine leaving).
slide() {
  part "$1" synth "$2" whitenoise bandpass "$3" "$(echo "$3 * 0.3" | bc -l)" tremolo 60 40 \
    fade q "$(echo "$2 * 0.3" | bc -l)" "$2" "$(echo "$2 * 0.4" | bc -l)" gain -18
}
rustle() {  # FILE LEN: cloth and webbing
  part "$1" synth "$2" pinknoise bandpass 1400 1000 tremolo 14 70 \
    fade h "$(echo "$2 * 0.3" | bc -l)" "$2" "$(echo "$2 * 0.4" | bc -l)" gain -10
}
click() {  # NAME FREQ LEN
  synth "$1" synth "$3" square "$2" whitenoise mix highpass 1200 fade l 0 "$3" "$(echo "$3 * 0.9" | bc -l)"
}
click weapon_empty 2600 0.05
click weapon_fire_mode 3000 0.04
click spin_tick 2800 0.02
clack c1 3400 0.05
slide s1 0.12 2600
seq_clip grenade_pin c1 s1
# Magazine weapons: release click and the magazine sliding out, a pause, the new one
# seated with a slap, then the bolt or slide sent home.
gap g1 0.25
gap g2 0.2
slide so 0.14 1800
clack mo 1100 0.06
clack mi 1600 0.09
clack slap 900 0.08 3
clack bolt 2200 0.07
slide bs 0.1 3000
seq_clip reload_magazine mo so g1 mi slap g2 bs bolt
seq_clip reload_mag_out mo so
seq_clip reload_mag_in mi slap
clack pmo 1500 0.05
clack pmi 2000 0.07
slide ps 0.08 3500
seq_clip reload_pistol pmo so g2 pmi slap ps c1
clack smo 1700 0.05
clack smi 2300 0.08
seq_clip reload_smg smo so g2 smi slap bs bolt
# The sniper's bolt: lift, pull back, push forward, lock down.
clack bu 1900 0.04
clack bd 1500 0.06
slide bb 0.12 2400
gap g3 0.05
seq_clip reload_bolt bu bb g3 bb bd
clack sno 900 0.06
clack sni 2100 0.09
seq_clip reload_sniper sno so g1 sni slap g2 bu bb g3 bb bd
# Shells: a shell pushed past the loading gate; the pump is a slide back and forth.
clack sh1 1400 0.05
slide sh2 0.06 2000
seq_clip reload_shell sh2 sh1
clack pb 600 0.07 3
clack pf 900 0.06 3
slide pump 0.1 1200
seq_clip shotgun_pump pump pb g3 pump pf
seq_clip reload_last sh2 sh1 g2 pump pb g3 pump pf
# Switching: the holster's rustle, the draw, a click as the weapon comes up.
rustle r1 0.25
slide dr 0.12 1500
seq_clip weapon_switch r1 dr c1
clack rd1 1000 0.05
clack rd2 1600 0.06
seq_clip weapon_ready dr rd1 g3 rd2
synth bow_pull synth 0.5 sawtooth 80:140 lowpass 700 tremolo 30 60 fade q 0.05 0.5 0.1
synth block synth 0.15 brownnoise sine mix 150 lowpass 900 fade l 0 0.15 0.14
synth knife_hit synth 0.1 brownnoise whitenoise mix lowpass 1600 fade l 0 0.1 0.09
synth bow_release synth 0.2 pluck 130 pinknoise mix bandpass 700 400 fade l 0 0.2 0.18
# The injector: the cap's click, then the hiss of the shot.
note ic 2400 0.04 square
gap ig 0.05
part ih synth 0.6 whitenoise highpass 3000 fade h 0.05 0.6 0.3
seq_clip injector ic ig ih

# ---- explosions: a deep punch, the blast's debris and a long tail ----
boom() {  # NAME LEN LOWPASS TAIL_LEN
  part punch synth 0.5 sine 70:25 overdrive 12 fade q 0.004 0.5 0.45
  part crack synth "$2" brownnoise lowpass "$3" overdrive 20 \
    fade l 0 "$2" "$(echo "$2 - 0.05" | bc -l)" gain -8
  part mech synth 0.5 whitenoise highpass 2500 tremolo 35 90 fade l 0.05 0.5 0.4 pad 0.15 gain -18
  part tail synth 0.3 brownnoise lowpass "$3" fade l 0 0.3 0.28 pad 0 "$4" \
    reverb -w 95 50 100 gain -6
  mix_clip "$1" punch crack mech tail
}
boom explosion_grenade 1.0 700 1.2
boom explosion_rocket 1.2 600 1.5
boom explosion_barrel 0.9 900 1.0

# ---- surfaces ----
# A step is a heel and then a toe about 50 ms later, each a thud of the foot and the
# surface's own sound; the second variant is a little lower and its toe comes later.
step() {  # NAME TOE_DELAY SHIFT "SURFACE GENERATORS AND FILTERS" THUD_HZ
  local -a surf
  read -r -a surf <<<"$4"
  part heel synth 0.07 sine "$5" brownnoise mix lowpass 400 fade l 0 0.07 0.065 gain -4
  part hs synth 0.09 "${surf[@]}" fade l 0 0.09 0.085 gain -6
  part toe synth 0.06 "${surf[@]}" fade l 0 0.06 0.055 gain -12 pad "$2"
  sox -R -m -v 0.5 "$tmp/heel.wav" -v 0.5 "$tmp/hs.wav" -v 0.5 "$tmp/toe.wav" "${fmt[@]}" \
    "$tmp/st.wav"
  sox -R "$tmp/st.wav" "${fmt[@]}" "$out/$1.wav" pitch "$3" gain -n -3
}
surface() {  # KIND "STEP SOUND" THUD_HZ "IMPACT SOUND" IMPACT_LEN
  step "footstep_${1}_1" 0.05 0 "$2" "$3"
  step "footstep_${1}_2" 0.065 -120 "$2" "$3"
  step "land_$1" 0.09 -300 "$2" "$3"
  local -a imp
  read -r -a imp <<<"$4"
  # A bullet's crack on the surface, then the surface's own answer.
  part crack synth 0.015 whitenoise highpass 2000 fade l 0 0.015 0.014 gain -4
  part body synth "$5" "${imp[@]}" fade l 0 "$5" "$(echo "$5 * 0.95" | bc -l)"
  mix_clip "impact_$1" crack body
}
surface dirt "brownnoise whitenoise mix lowpass 900 tremolo 90 60" 70 \
  "brownnoise whitenoise mix lowpass 1400 tremolo 45 50" 0.22
surface wood "pinknoise sine mix 190 bandpass 700 500" 110 \
  "pinknoise sine mix 420 sine mix 610 bandpass 600 400" 0.18
surface metal "whitenoise sine mix 920 sine mix 1430 bandpass 1200 900" 90 \
  "sine 2350 sine mix 3710 sine mix 5130 whitenoise mix highpass 1500" 0.45
surface stone "whitenoise bandpass 2400 1600 tremolo 120 40" 80 \
  "whitenoise bandpass 2600 1800 tremolo 70 60" 0.16
surface water "pinknoise bandpass 1100 800 tremolo 35 90" 60 \
  "pinknoise bandpass 900 700 tremolo 25 80" 0.35
synth impact_flesh synth 0.12 brownnoise sine mix 90 lowpass 500 fade l 0 0.12 0.11
part crack synth 0.015 whitenoise highpass 2000 fade l 0 0.015 0.014
part body synth 0.35 whitenoise sine mix 3100 sine mix 4470 highpass 2500 tremolo 50 70 \
  fade l 0 0.35 0.33
mix_clip impact_glass crack body
synth jump synth 0.15 pinknoise lowpass 800 fade h 0.03 0.15 0.1
synth headshot synth 0.35 sine 2100 sine mix 3170 fade l 0 0.35 0.33

# ---- shot effects: a spent case's clink, a rocket's flight ----
synth shell_clink synth 0.18 sine 3400 sine mix 5150 fade l 0 0.18 0.17 gain -6
synth rocket_flight synth 1.5 brownnoise pinknoise mix lowpass 1400 tremolo 18 30 \
  fade h 0.1 1.5 0.3

# ---- breathing: panting when sprint stamina runs out, a sharp in-breath on surfacing ----
synth catchBreath synth 1.8 pinknoise bandpass 1100 800 tremolo 2.5 95 fade h 0.05 1.8 0.5
synth gasp synth 0.45 pinknoise highpass 500 bandpass 1900 1400 fade h 0.12 0.45 0.2

# ---- interface ----
click button_click 1800 0.04
click button_back 1200 0.05
click button_next 2300 0.05
synth typewriter-key synth 0.05 whitenoise square mix 2000 highpass 1800 fade l 0 0.05 0.045
note a 660 0.06
note b 990 0.09
seq_clip play_button a b
seq_clip level_select b
note a 523.25 0.07
note b 783.99 0.1
seq_clip weapon_select a b
seq_clip flag_select b a
seq_clip avatar_click a
seq_clip star_click b

# ---- pickups and rewards ----
note n1 1046.5 0.07
note n2 1318.5 0.07
note n3 1568 0.16
seq_clip reward n1 n2 n3
note n1 587.33 0.08
note n2 880 0.18
seq_clip pickup_health n1 n2
note n1 880 0.04 square
note n2 1320 0.04 square
note n3 1760 0.1 square
seq_clip terminal_hacked n1 n2 n1 n3
synth pickup_ammo synth 0.12 square 700 whitenoise mix bandpass 1500 800 fade l 0 0.12 0.11
seq_clip pickup_grenade n3 n1
note n1 1174.66 0.08 square
seq_clip pickup_weapon n1 n2
note n1 783.99 0.1
note n2 1046.5 0.1
note n3 1567.98 0.3
seq_clip flag_captured n1 n2 n3
seq_clip item_unlocked n2 n3

# ---- results ----
note f1 523.25 0.15 square
note f2 659.25 0.15 square
note f3 783.99 0.15 square
note f4 1046.5 0.6 square
seq_clip LevelCOmplete f1 f2 f3 f4
note d1 392 0.28 sawtooth
note d2 369.99 0.28 sawtooth
note d3 349.23 0.28 sawtooth
note d4 329.63 0.7 sawtooth
sox -R "$tmp/d1.wav" "$tmp/d2.wav" "$tmp/d3.wav" "$tmp/d4.wav" "${fmt[@]}" "$tmp/seq.wav"
sox -R "$tmp/seq.wav" "${fmt[@]}" "$out/Failed.wav" lowpass 1500 gain -n -1

# ---- music: drums, bass and a pad, rendered a bar longer than the loop and folded ----
# drum kit: a kick that falls in pitch, a snare of noise and a tone, a closed hat.
part kick synth 0.3 sine 140:45 fade q 0.002 0.3 0.25 gain -1
part snare synth 0.2 whitenoise sine mix 190 bandpass 2500 3000 fade l 0 0.2 0.19 gain -6
part hat synth 0.04 whitenoise highpass 7000 fade l 0 0.04 0.038 gain -14
part rim synth 0.05 square 800 whitenoise mix bandpass 1800 900 fade l 0 0.05 0.048 gain -12
# Positions and lengths are in samples ("123s" to sox): one step is a sixteenth note, and
# the loop's length is a whole number of the ADPCM encoder's 505-sample blocks, else the
# last block is padded with silence and the loop stutters.
secs() { echo "$1 / $rate" | bc -l; }
# bar FILE STEP BAR "kick steps" "snare steps" "hat steps" [INSTRUMENT2]
bar() {
  local file="$1" step="$2" len="$3"
  local -a args=()
  local n=0 inst steps s
  for inst in kick:"$4" "${7:-snare}":"$5" hat:"$6"; do
    steps="${inst#*:}"
    for s in $steps; do
      sox -R "$tmp/${inst%%:*}.wav" "$tmp/hit$n.wav" pad "$((s * step))s"
      args+=(-v 0.4 "$tmp/hit$n.wav")
      n=$((n + 1))
    done
  done
  # A silent bar in the mix sets the length; trim drops what rings past it.
  gap barlen "${len}s"
  sox -R -m -v 1 "$tmp/barlen.wav" "${args[@]}" "${fmt[@]}" "$tmp/$file.wav" trim 0 "${len}s"
}
# bass FILE STEP BAR ROOT_HZ "steps": short plucked sawtooth notes on the root
bass_bar() {
  local file="$1" step="$2" len="$3" hz="$4"
  local -a args=()
  local n=0 s note
  note=$(secs "$step * 1.6")
  part bn synth "$note" sawtooth "$hz" sine mix "$hz" lowpass 500 \
    fade q 0.005 "$note" "$(echo "$note * 0.5" | bc -l)" gain -4
  for s in $5; do
    sox -R "$tmp/bn.wav" "$tmp/bass$n.wav" pad "$((s * step))s"
    args+=(-v 0.5 "$tmp/bass$n.wav")
    n=$((n + 1))
  done
  gap barlen "${len}s"
  sox -R -m -v 1 "$tmp/barlen.wav" "${args[@]}" "${fmt[@]}" "$tmp/$file.wav" trim 0 "${len}s"
}
pad_bar() {  # FILE LEN F1 F2 F3: a soft triad that swells and fades within the bar
  local secs_len
  secs_len=$(secs "$2")
  sox -R -V1 -r "$rate" -n "${fmt[@]}" "$tmp/$1.wav" synth "$secs_len" sine "$3" triangle mix "$4" sine mix "$5" tremolo 3 25 \
    lowpass 1800 fade q "$(echo "$secs_len * 0.3" | bc -l)" "$secs_len" \
    "$(echo "$secs_len * 0.4" | bc -l)" pad 0 0.01 trim 0 "$2s" gain -8
}
# song NAME STEP_SAMPLES CYCLES "ROOT F1 F2 F3" x4, kick, snare, hat, bass steps, instrument
song() {
  local name="$1" step="$2" reps="$3"
  local len=$((step * 16))
  local -a chords=("$4" "$5" "$6" "$7")
  local -a drums=() basses=() pads=()
  local c i r f1 f2 f3
  bar dr "$step" "$len" "$8" "$9" "${10}" "${12}"
  for i in 0 1 2 3; do
    read -r r f1 f2 f3 <<<"${chords[$i]}"
    bass_bar "b$i" "$step" "$len" "$r" "${11}"
    pad_bar "p$i" "$len" "$f1" "$f2" "$f3"
  done
  for ((c = 0; c < reps; c++)); do
    for i in 0 1 2 3; do
      drums+=("$tmp/dr.wav")
      basses+=("$tmp/b$i.wav")
      pads+=("$tmp/p$i.wav")
    done
  done
  # One bar of silence after the loop catches what rings on; the fold puts it at the start.
  gap tailbar "${len}s"
  sox -R "${drums[@]}" "$tmp/tailbar.wav" "${fmt[@]}" "$tmp/drums.wav" gain -4 reverb 20 50 30
  sox -R "${basses[@]}" "$tmp/tailbar.wav" "${fmt[@]}" "$tmp/basses.wav"
  sox -R "${pads[@]}" "$tmp/tailbar.wav" "${fmt[@]}" "$tmp/pads.wav" gain -6 reverb 70 50 100
  sox -R -m -v 0.5 "$tmp/drums.wav" -v 0.4 "$tmp/basses.wav" -v 0.5 "$tmp/pads.wav" \
    "${fmt[@]}" "$tmp/song.wav" gain -n -3
  python3 "$here/fold_loop.py" "$tmp/song.wav" "$tmp/loop.wav" "$((len * reps * 4))"
# IMA ADPCM: a quarter of the size of 16-bit PCM, and SDL decodes it.
  sox -R "$tmp/loop.wav" -r "$rate" -c 1 -e ima-adpcm "$out/$name.wav"
}
# The menu: 94 beats a minute, a calm progression, rim clicks instead of a snare (41 s).
song Music_MainMenu 3535 4 \
  "65.41 261.63 329.63 392" "55 220 261.63 329.63" "43.65 174.61 220 261.63" "49 196 246.94 293.66" \
  "0 10" "8" "0 4 8 12" "0 6 8 14" rim
# The match: 131 beats a minute, driving kick and snare, hats on the eighths (37 s).
song Music_Match 2525 5 \
  "55 220 261.63 329.63" "43.65 174.61 220 261.63" "65.41 261.63 329.63 392" "49 196 246.94 293.66" \
  "0 7 8 10" "4 12" "0 2 4 6 8 10 12 14" "0 3 6 8 11 14" snare

# say NAME TEXT [VOICE] [RADIO]: a spoken line; RADIO=1 puts it on the squad radio: a
# narrow band, some drive for grit, a hiss bed under the words and the squelch's click
# as the key goes down and up.
say() {
  local name="$1" text="$2" voice="${3:-en-us}" radio="${4:-0}"
  if [ "$have_espeak" = 1 ]; then
    espeak-ng -v "$voice" -s 165 -w "$tmp/say.wav" "$text"
    local fx=(silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse)
    if [ "$radio" = 1 ]; then
      sox -R "$tmp/say.wav" "${fmt[@]}" "$tmp/words.wav" "${fx[@]}" \
        highpass 400 lowpass 3000 overdrive 8 highpass 300 lowpass 3400 gain -n -2 pad 0.06 0.06
      local len
      len=$(soxi -D "$tmp/words.wav")
      part hiss synth "$len" pinknoise bandpass 1800 2000 gain -32
      part sq synth 0.03 whitenoise bandpass 2500 1500 fade l 0 0.03 0.028 gain -14
      sox -R "$tmp/sq.wav" "$tmp/sq2.wav" pad "$(echo "$len - 0.03" | bc -l)"
      mix_clip "$name" words hiss sq sq2
      return
    fi
    sox -R "$tmp/say.wav" "${fmt[@]}" "$out/$name.wav" "${fx[@]}" gain -n -1
  else
    note say1 660 0.15
    note say2 880 0.2
    seq_clip "$name" say1 say2
  fi
}

# ---- voices ----
say iSR-Go_Go_Go "Go, go, go!" en-us 1
say iSR-Good_Luck "Good luck." en-us 1
say iSR-Well_Done "Well done!" en-us 1
say iSR-Enemy_Down "Enemy down." en-us 1
say iSR-Headshot "Head shot!" en-us 1
say iSR-Reloading "Reloading!" en-us+m3 1
say iSR-Cover_Me "Cover me!" en-us+m3 1
say "fire in the hole" "Fire in the hole!" en-us+m3
say hurt "Argh!" en-us+m3
say death "Aaah!" en-us+m7
say npc_taunt_1 "Over here!" en-us+m7
say npc_taunt_2 "You can't hide!" en-us+m7
say npc_taunt_3 "Take that!" en-us+m4
say npc_alert_1 "Contact!" en-us+m4
say npc_alert_2 "Enemy spotted!" en-us+m7
for n in 1 2 3 4 5; do
  words=(zero one two three four five)
  say "count_$n" "${words[$n]}" en-us 1
done

count=$(find "$out" -maxdepth 1 -name '*.wav' | wc -l)
echo "audiogen: $count clips in $out (speech: $([ "$have_espeak" = 1 ] && echo espeak-ng || echo tones))"
