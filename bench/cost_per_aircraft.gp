# Cost per aircraft against the number of aircraft, from scripts/bench's table.
# gnuplot -e "data='FILE'; out='PNG'; note='TEXT'" bench/cost_per_aircraft.gp
# data: aircraft; median, min, max of: the skirmish (columns) frame per aircraft (µs), the
# engine's physics step per body, bare Bullet's collision detection per body, the columns frame's
# instructions per aircraft, the furball frame per aircraft (µs) and its instructions per
# aircraft; then the columns' floor per aircraft (µs). "?" where not measured.
set terminal pngcairo size 1100,900 font "DejaVu Sans,12"
set output out
set datafile missing "?"
set title "Cost per aircraft of a frame (0.02 s of game time), release build: median of the runs, bars from min to max\n{/*0.85 ".note."}"
set xlabel "aircraft in the battle (log scale)"
set ylabel "µs per aircraft or body (log scale)"
set logscale xy
set logscale y2
set xrange [11:2800]
set xtics ("16" 16, "100" 100, "1000" 1000, "2000" 2000)
set grid xtics ytics

# The right axis scaled so that the 16-aircraft frame's instructions sit on its time: a time line
# climbing away from the instruction line is memory, not work.
stats data using 2 every ::0::0 nooutput name "time16"
stats data using 11 every ::0::0 nooutput name "instructions16"
stats data using 4 nooutput name "frame"
stats data using 16 nooutput name "furball"
stats data using 7 nooutput name "engine"
stats data using 10 nooutput name "collide"
stats data using 6 nooutput name "engine_low"
stats data using 9 nooutput name "collide_low"
max(a, b) = a > b ? a : b
min(a, b) = a < b ? a : b
top = 1.6 * max(max(frame_max, furball_max), max(engine_max, collide_max))
bottom = 0.6 * min(engine_low_min, collide_low_min)
set yrange [bottom:top]
set ytics nomirror ("0.25" 0.25, "0.5" 0.5, "1" 1, "2" 2, "4" 4, "8" 8, "16" 16, "32" 32, "64" 64)
set y2range [bottom * instructions16_max / time16_max:top * instructions16_max / time16_max]
set y2tics ("2,500" 2500, "5,000" 5000, "10,000" 10000, "20,000" 20000, "40,000" 40000, "80,000" 80000, "160,000" 160000, "320,000" 320000)
set y2label "instructions per aircraft per frame (callgrind)"

set bmargin 13
set key at screen 0.5, screen 0.012 center bottom Left reverse box width 2
set style line 1 lc rgb "#c0392b" lw 2.5 pt 7 ps 1.3
set style line 2 lc rgb "#2c7fb8" lw 2 pt 5 ps 1.1
set style line 3 lc rgb "#27ae60" lw 2 pt 9 ps 1.3
set style line 4 lc rgb "#888888" lw 1.5 dt 2
set style line 5 lc rgb "#c0392b" lw 1.5 dt 3 pt 6 ps 1.3
set style line 6 lc rgb "#8e44ad" lw 2.5 pt 13 ps 1.4
set style line 7 lc rgb "#8e44ad" lw 1.5 dt 3 pt 12 ps 1.3
set style line 8 lc rgb "#000000" lw 2 dt 4 pt 2 ps 1.2
plot data using 1:2:3:4 with yerrorlines ls 1 title "columns: whole skirmish frame per aircraft (pilots, weapons, effects, physics)", \
     data using 1:11 axes x1y2 with linespoints ls 5 title "columns: instructions per aircraft (right axis)", \
     data using 1:14:15:16 with yerrorlines ls 6 title "furball: whole frame per aircraft", \
     data using 1:17 axes x1y2 with linespoints ls 7 title "furball: instructions per aircraft (right axis)", \
     data using 1:20 with linespoints ls 8 title "columns floor: the 16-aircraft frame with the pilots' work the rules force at each count", \
     data using 1:5:6:7 with yerrorlines ls 2 title "engine physics step per body", \
     data using 1:8:9:10 with yerrorlines ls 3 title "bare Bullet collision only (broadphase + narrowphase, set up as the engine's) per body", \
     2.0 * time16_max with lines ls 4 title "target for the columns frame: 2.0 × its 16-aircraft figure", \
     data using 1:2:(sprintf("%.2f", $2)) with labels right offset -0.9,0.8 tc rgb "#c0392b" notitle, \
     data using 1:14:(sprintf("%.2f", $14)) with labels right offset -0.9,-0.8 tc rgb "#8e44ad" notitle, \
     data using 1:8:(sprintf("%.2f", $8)) with labels left offset 0.9,0.8 tc rgb "#27ae60" notitle, \
     data using 1:5:(sprintf("%.2f", $5)) with labels left offset 0.9,-0.8 tc rgb "#2c7fb8" notitle
