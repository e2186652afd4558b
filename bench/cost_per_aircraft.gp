# Cost per aircraft against the number of aircraft, from scripts/bench's table.
# gnuplot -e "data='FILE'; out='PNG'; note='TEXT'" bench/cost_per_aircraft.gp
# data: aircraft; median, min, max (µs) of the skirmish frame per aircraft, the engine's physics
# step per body and bare Bullet's collision detection per body; the frame's instructions per
# aircraft. "?" where not measured.
set terminal pngcairo size 1100,820 font "DejaVu Sans,12"
set output out
set datafile missing "?"
set title "Cost per aircraft of a frame (0.02 s of game time), release build\n{/*0.85 ".note."}"
set xlabel "aircraft in the battle (log scale)"
set ylabel "µs per aircraft (or body), median of the runs; bars: min to max"
set logscale x
set xrange [11:2800]
set xtics ("16" 16, "100" 100, "1000" 1000, "2000" 2000)
set grid xtics ytics

# Both axes from 0, the right one scaled so that the 16-aircraft frame's instructions sit on its
# time: a time line climbing away from the flat instruction line is memory, not work.
stats data using 2 every ::0::0 nooutput name "time16"
stats data using 11 every ::0::0 nooutput name "instructions16"
stats data using 4 nooutput name "frame"
stats data using 7 nooutput name "engine"
stats data using 10 nooutput name "collide"
top = 1.12 * (frame_max > engine_max ? (frame_max > collide_max ? frame_max : collide_max) \
                                     : (engine_max > collide_max ? engine_max : collide_max))
set yrange [0:top]
set ytics nomirror
set y2range [0:top * instructions16_max / time16_max]
set y2tics
set y2label "instructions per aircraft per frame (callgrind)"

set bmargin 10
set key at screen 0.5, screen 0.012 center bottom Left reverse box width 2
set style line 1 lc rgb "#c0392b" lw 2.5 pt 7 ps 1.3
set style line 2 lc rgb "#2c7fb8" lw 2 pt 5 ps 1.1
set style line 3 lc rgb "#27ae60" lw 2 pt 9 ps 1.3
set style line 4 lc rgb "#888888" lw 1.5 dt 2
set style line 5 lc rgb "#c0392b" lw 1.5 dt 3 pt 6 ps 1.3
plot data using 1:2:3:4 with yerrorlines ls 1 title "whole skirmish frame per aircraft (pilots, weapons, effects, physics)", \
     data using 1:11 axes x1y2 with linespoints ls 5 title "whole skirmish frame: instructions per aircraft (right axis)", \
     data using 1:5:6:7 with yerrorlines ls 2 title "engine physics step per body", \
     data using 1:8:9:10 with yerrorlines ls 3 title "bare Bullet collision only (broadphase + narrowphase) per body", \
     1.5 * time16_max with lines ls 4 title "target for the whole frame: 1.5 × its 16-aircraft figure", \
     data using 1:2:(sprintf("%.2f", $2)) with labels offset 0,1.1 tc rgb "#c0392b" notitle, \
     data using 1:8:(sprintf("%.2f", $8)) with labels offset 0,-1.1 tc rgb "#27ae60" notitle
