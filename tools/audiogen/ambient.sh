#!/usr/bin/env bash
# Generates the environments' ambient loops into content/audio/ambient_*.wav (or the folder
# given as $1): wind, a colder howling wind, gulls over lapping water, warehouse machinery
# and distant gunfire. Needs sox. Same bytes every run (sox -R seeds its noise).
#
# Each loop is rendered a little longer than it plays; the spare tail is faded out over the
# faded-in head, so the last sample runs on into the first and the loop has no click.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=prelude.sh
source "$here/prelude.sh"

len=12  # seconds of loop
xf=2    # seconds of cross-fade
full=$((len + xf))

# loop NAME: turns $tmp/src.wav (at least $full seconds) into a seamless loop.
loop() {
  local name="$1"
  sox -R "$tmp/src.wav" "${fmt[@]}" "$tmp/norm.wav" trim 0 "$full" gain -n -3
  sox -R "$tmp/norm.wav" "$tmp/head.wav" trim 0 "$xf" fade q "$xf"
  sox -R "$tmp/norm.wav" "$tmp/tail.wav" trim "$len" "$xf" fade q 0 "$xf" "$xf"
  sox -R "$tmp/norm.wav" "$tmp/body.wav" trim "$xf" "$((len - xf))"
  sox -R -m -v 1 "$tmp/head.wav" -v 1 "$tmp/tail.wav" "$tmp/seam.wav"
  sox -R "$tmp/seam.wav" "$tmp/body.wav" "${fmt[@]}" "$out/ambient_$name.wav"
}

# noise FILE TYPE SOX-EFFECTS...: $full seconds of noise through the effects.
noise() {
  local file="$1" type="$2"
  shift 2
  sox -R -V1 -n "${fmt[@]}" "$tmp/$file.wav" synth "$full" "$type" "$@"
}

# Wind: brown noise, low-passed, its strength rising and falling in slow gusts.
noise a brownnoise lowpass 500 tremolo 0.13 60
noise b pinknoise highpass 300 lowpass 1400 tremolo 0.21 80 gain -14
sox -R -m "$tmp/a.wav" "$tmp/b.wav" "$tmp/src.wav"
loop wind

# Cold wind: a whistle through the wires on top of the gusts.
noise a brownnoise lowpass 700 tremolo 0.17 70
noise b whitenoise bandpass 900 60h tremolo 0.09 90 gain -6
noise c whitenoise bandpass 1500 40h tremolo 0.23 95 gain -12
sox -R -m "$tmp/a.wav" "$tmp/b.wav" "$tmp/c.wav" "$tmp/src.wav"
loop snow_wind

# Gulls: falling two-part cries at uneven times over water lapping at the quay.
noise water brownnoise lowpass 380 tremolo 0.4 55
cry() {  # cry FILE START-FREQ END-FREQ LEN
  sox -R -V1 -n "${fmt[@]}" "$tmp/$1.wav" synth "$4" sine "$2-$3" sine "$(($2 * 2))-$(($3 * 2))" \
    tremolo 22 40 fade q 0.03 "$4" 0.12 gain -8
}
cry g1 1900 1300 0.35
cry g2 2100 1500 0.28
cry g3 1700 1150 0.45
sox -R -V1 "$tmp/g1.wav" "$tmp/g1s.wav" pad 1.1 0 reverb 40 repeat 1 pad 0 0.2
sox -R -V1 "$tmp/g2.wav" "$tmp/g2s.wav" pad 4.6 0 reverb 40 repeat 2
sox -R -V1 "$tmp/g3.wav" "$tmp/g3s.wav" pad 8.3 0 reverb 40
sox -R -V1 "$tmp/g1.wav" "$tmp/g4s.wav" pad 10.2 0 reverb 40 speed 0.94
sox -R -m "$tmp/water.wav" "$tmp/g1s.wav" "$tmp/g2s.wav" "$tmp/g3s.wav" "$tmp/g4s.wav" \
  "$tmp/src.wav" trim 0 "$full"
loop gulls

# Machinery: a mains hum with its harmonics, a fan's hiss and a slow press thumping.
sox -R -V1 -n "${fmt[@]}" "$tmp/hum.wav" synth "$full" sawtooth 50 sine 100 sine 150 \
  lowpass 400 tremolo 0.5 20 gain -6
noise fan pinknoise bandpass 1200 600h gain -16
sox -R -V1 -n "${fmt[@]}" "$tmp/thump.wav" synth 0.25 brownnoise lowpass 160 fade q 0.005 0.25 0.2
sox -R -V1 "$tmp/thump.wav" "$tmp/press.wav" pad 0 1.5 repeat 9 gain -2
sox -R -m "$tmp/hum.wav" "$tmp/fan.wav" "$tmp/press.wav" "$tmp/src.wav" trim 0 "$full"
loop machinery

# Distant gunfire: short bursts, low-passed by the distance and smeared by echoes.
shot() {  # shot FILE: one far-away report
  sox -R -V1 -n "${fmt[@]}" "$tmp/$1.wav" synth 0.12 brownnoise fade q 0.002 0.12 0.1 \
    lowpass 450 gain -4
}
shot s
sox -R -V1 "$tmp/s.wav" "$tmp/burst.wav" pad 0 0.03 repeat 3
sox -R -V1 "$tmp/burst.wav" "$tmp/f1.wav" pad 1.4 0 reverb 70 50 100 gain -2
sox -R -V1 "$tmp/s.wav" "$tmp/f2.wav" pad 5.2 0 reverb 70 50 100 gain -6
sox -R -V1 "$tmp/burst.wav" "$tmp/f3.wav" pad 7.9 0 reverb 70 50 100 speed 0.92 gain -8
sox -R -V1 "$tmp/s.wav" "$tmp/f4.wav" pad 10.6 0 reverb 70 50 100 gain -4
noise bed brownnoise lowpass 200 gain -24
sox -R -m "$tmp/bed.wav" "$tmp/f1.wav" "$tmp/f2.wav" "$tmp/f3.wav" "$tmp/f4.wav" \
  "$tmp/src.wav" trim 0 "$full"
loop gunfire
