#!/usr/bin/env bash
# Generates the game's sound clips into content/audio (or the folder given as $1).
# Needs sox; speech uses espeak-ng when it is installed and falls back to tones.
# The output is committed: run this again after changing a clip, and commit the result.
# Every run gives the same files (sox -R seeds its noise; espeak-ng is deterministic).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../content/audio}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

rate=22050
fmt=(-r "$rate" -b 16 -c 1)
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

gap() { sox -R -V1 -n "${fmt[@]}" "$tmp/$1.wav" trim 0 "$2"; }

# say NAME TEXT [VOICE] [RADIO]: a spoken line; RADIO=1 gives it a field-radio tone.
say() {
  local name="$1" text="$2" voice="${3:-en-us}" radio="${4:-0}"
  if [ "$have_espeak" = 1 ]; then
    espeak-ng -v "$voice" -s 165 -w "$tmp/say.wav" "$text"
    local fx=(silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse)
    if [ "$radio" = 1 ]; then fx+=(highpass 300 lowpass 3400 overdrive 4); fi
    sox -R "$tmp/say.wav" "${fmt[@]}" "$out/$name.wav" "${fx[@]}" gain -n -1
  else
    note say1 660 0.15
    note say2 880 0.2
    seq_clip "$name" say1 say2
  fi
}

# ---- weapons: a noise burst with a low thump and a decaying tail per class ----
shot() {  # NAME LEN LOWPASS DRIVE THUMP
  synth "$1" synth "$2" whitenoise sine mix "$5" lowpass "$3" overdrive "$4" \
    fade l 0 "$2" "$(echo "$2 - 0.01" | bc -l)"
}
shot shot_pistol 0.25 3500 6 120
shot shot_rifle 0.30 4500 12 90
shot shot_smg 0.20 5000 8 140
shot shot_shotgun 0.50 2500 16 70
shot shot_sniper 0.70 3000 18 60
shot npc_shot_rifle 0.28 3800 10 100
synth shot_rocket synth 0.9 brownnoise whitenoise mix lowpass 1800 overdrive 10 fade l 0 0.9 0.8
synth shot_bow synth 0.35 pluck 98 fade l 0 0.35 0.3
synth melee_swing synth 0.25 pinknoise bandpass 900 500 fade h 0.08 0.25 0.14
synth grenade_throw synth 0.3 pinknoise bandpass 600 300 fade h 0.1 0.3 0.18

click() {  # NAME FREQ LEN
  synth "$1" synth "$3" square "$2" whitenoise mix highpass 1200 fade l 0 "$3" "$(echo "$3 * 0.9" | bc -l)"
}
click weapon_empty 2600 0.05
click weapon_fire_mode 3000 0.04
click reload_shell 1400 0.08
click grenade_pin 3400 0.12
click weapon_switch 900 0.09

# Two clicks with a pause: magazine out, magazine in.
click_pair() {  # NAME FREQ1 FREQ2 PAUSE
  note c1 "$2" 0.05 square
  note c2 "$3" 0.07 square
  gap g "$4"
  seq_clip "$1" c1 g c2
}
click_pair reload_magazine 1200 1700 0.45
click_pair reload_pistol 1500 2000 0.3
click_pair reload_last 700 1100 0.18
click_pair weapon_ready 1000 1600 0.12
synth bow_pull synth 0.5 sawtooth 80:140 lowpass 700 tremolo 30 60 fade q 0.05 0.5 0.1
synth block synth 0.15 brownnoise sine mix 150 lowpass 900 fade l 0 0.15 0.14

# ---- weapon kit: the kinds' own shots, reload parts, knife, injector ----
shot shot_pickup_gun 0.40 3200 14 75
click reload_mag_out 1100 0.07
click reload_mag_in 1600 0.09
click reload_bolt 2200 0.06
click_pair reload_sniper 900 2100 0.35
click_pair reload_smg 1700 2300 0.25
click_pair shotgun_pump 600 900 0.12
synth knife_swing synth 0.18 pinknoise bandpass 2400 1200 fade h 0.05 0.18 0.1
synth knife_hit synth 0.1 brownnoise whitenoise mix lowpass 1600 fade l 0 0.1 0.09
synth bow_release synth 0.2 pluck 130 pinknoise mix bandpass 700 400 fade l 0 0.2 0.18
# The injector: the cap's click, then the hiss of the shot.
note ic 2400 0.04 square
gap ig 0.05
sox -R -V1 -n "${fmt[@]}" "$tmp/ih.wav" synth 0.6 whitenoise highpass 3000 fade h 0.05 0.6 0.3
seq_clip injector ic ig ih

# ---- explosions ----
boom() {  # NAME LEN LOWPASS
  sox -R -V1 -n "${fmt[@]}" "$tmp/b.wav" synth "$2" brownnoise lowpass "$3" overdrive 20 \
    fade l 0 "$2" "$(echo "$2 - 0.05" | bc -l)" gain -n -8 reverb 30
  sox -R "$tmp/b.wav" "${fmt[@]}" "$out/$1.wav" gain -n -1
}
boom explosion_grenade 1.2 700
boom explosion_rocket 1.4 600
boom explosion_barrel 1.0 900

# ---- surfaces: footsteps (two each), landings, impacts ----
surface() {  # KIND "GENERATORS" "EFFECTS"
  local kind="$1"
  local -a gen fx
  read -r -a gen <<<"$2"
  read -r -a fx <<<"$3"
  synth "footstep_${kind}_1" synth 0.12 "${gen[@]}" "${fx[@]}" fade l 0 0.12 0.11
  synth "footstep_${kind}_2" synth 0.12 "${gen[@]}" "${fx[@]}" pitch -150 fade l 0 0.12 0.11
  synth "land_${kind}" synth 0.25 "${gen[@]}" "${fx[@]}" pitch -300 fade l 0 0.25 0.24
  synth "impact_${kind}" synth 0.15 "${gen[@]}" whitenoise mix "${fx[@]}" highpass 400 \
    fade l 0 0.15 0.14
}
surface dirt "brownnoise" "lowpass 600"
surface wood "pinknoise sine mix 190" "bandpass 900 600"
surface metal "sine 920 sine mix 1430 whitenoise mix" "highpass 600"
surface stone "whitenoise" "bandpass 2000 1200"
surface water "pinknoise" "bandpass 1200 900 tremolo 40 80"
synth impact_flesh synth 0.12 brownnoise sine mix 90 lowpass 500 fade l 0 0.12 0.11
synth impact_glass synth 0.3 whitenoise sine mix 3100 highpass 2500 fade l 0 0.3 0.28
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
click spin_tick 2800 0.02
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

# ---- the menu's music: four chords over a soft pulse, loops seamlessly (8 s) ----
chord() {  # FILE F1 F2 F3 BASS
  sox -R -V1 -n "${fmt[@]}" "$tmp/$1.wav" synth 2 sine "$2" sine mix "$3" sine mix "$4" \
    triangle mix "$5" tremolo 4 30 fade q 0.08 2 0.08
}
chord m1 261.63 329.63 392 65.41
chord m2 220 261.63 329.63 55
chord m3 174.61 220 261.63 87.31
chord m4 196 246.94 293.66 98
sox -R "$tmp/m1.wav" "$tmp/m2.wav" "$tmp/m3.wav" "$tmp/m4.wav" "${fmt[@]}" "$tmp/seq.wav"
sox -R "$tmp/seq.wav" "${fmt[@]}" "$out/Music_MainMenu.wav" lowpass 2500 gain -n -3

# ---- voices ----
say iSR-Go_Go_Go "Go, go, go!" en-us 1
say iSR-Good_Luck "Good luck." en-us 1
say iSR-Well_Done "Well done!" en-us 1
say iSR-Enemy_Down "Enemy down." en-us 1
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
