--@@completion GetCaps
-- The scanner's capabilities for the scan-and-process engine: the first source's name, whether paper
-- lies in the feeder, the largest flatbed and feeder areas in inches, and the default parameters.
dsm = OpenDSM()
dsm:SetAppKey(${AppKey})
list = dsm:GetSources()
if list == nil or list[1] == nil then
  print('GetCaps:FAIL')
else
  src = dsm:OpenSource(list[1][1])
  fb = dsm:GetMaxSizeOfFlat()
  ad = dsm:GetMaxSizeOfFeeder()
  print('#RES#Scanners#~1#Name#' .. list[1][2])
  print('#RES#Scanners#~1#PaperDetected#' .. tostring(dsm:IsPaperInADF()))
  if fb ~= nil then
    print(string.format('#RES#Scanners#~1#MaxSizeFB#W#%f', fb[1]))
    print(string.format('#RES#Scanners#~1#MaxSizeFB#H#%f', fb[2]))
  end
  if ad ~= nil then
    print(string.format('#RES#Scanners#~1#MaxSizeAD#W#%f', ad[1]))
    print(string.format('#RES#Scanners#~1#MaxSizeAD#H#%f', ad[2]))
  end
  print('#RES#Pars#PaperSource#Auto')
  print('#RES#Pars#ColorMode#TWPT_RGB')
  print('#RES#Pars#Resolution#300')
  dsm:CloseSource()
  dsm:CloseDSM()
  print('GetCaps:OK')
end
