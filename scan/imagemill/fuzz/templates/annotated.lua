-- @@completion ##Done##
local s = [==[ x ]==] --[[ @@message M: ]]
print("a -- b")
