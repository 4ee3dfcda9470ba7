--@@completion StitchEnd
--@@message StitchImage
--@@message Info
-- The pages one under another in one picture, written as a TIFF file into the destination folder
-- and reported with a "StitchImage:" line; an "Info:" line tells how many pages it holds.
pages = {}
ok = true
for i, file in ipairs(${SrcFiles}) do
  pages[i] = FromTIFF(file)
  if pages[i] == nil then ok = false break end
end
img = nil
if ok and #pages > 0 then img = Stitch(pages) end
pages = nil
stitchRun = (stitchRun or 0) + 1
path = string.format('%s/%s_stitch%d.tif', ${DestFolder}, ${FileName}, stitchRun)
if img ~= nil and ToTIFF(img, path) then
  img = nil
  print('Info: ' .. #${SrcFiles} .. ' pages stitched')
  print('StitchImage: "' .. path .. '"')
  print('StitchEnd:OK')
else
  print('StitchEnd:FAIL')
end
