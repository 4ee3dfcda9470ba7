--@@completion SaveEnd
--@@message SavePage
-- The job's pages in the chosen format: BMP, JPEG, PNG and TIFF one file per page, TIFF and PDF
-- also as one document of all pages (PDF pages as JPEG pictures). Each file is written into the temporary folder and reported
-- with a "SavePage:" line; the engine gives it its final name in the destination folder.
files = ${SrcFiles}
format = ${FileFormat}
quality = ${JpegCompression}
saveRun = (saveRun or 0) + 1
base = string.format('%s/%s_s%d_', ${TEMP}, ${FileName}, saveRun)

-- The quality word of a JPEG compression number (nil: the usual quality).
function qualityWord(q)
  if q ~= nil and q >= 90 then return 'Best' end
  if q ~= nil and q >= 70 then return 'Better' end
  return 'Normal'
end

-- Writes one page file in the format: whether it worked.
function writePage(img, path)
  if format == 'FF_BMP' then return ToBMP(img, path) end
  if format == 'FF_JPEG' then return ToJPEG(img, path, qualityWord(quality)) end
  if format == 'FF_PNG' then return ToPNG(img, path) end
  return ToTIFF(img, path)
end

extensions = {FF_BMP = '.bmp', FF_JPEG = '.jpg', FF_PNG = '.png', FF_TIFF1P = '.tif', FF_TIFF = '.tif',
              FF_PDF = '.pdf'}
ext = extensions[format]
ok = true
if ext == nil then
  emiterr('Error: ##err_unsupported_image_format## ' .. format .. '\n')
  ok = false
elseif format == 'FF_PDF' then
  path = base .. '1.pdf'
  ok = #files > 0 and ToPDF(path, files)
  if ok then print('SavePage: "' .. path .. '"') end
elseif format == 'FF_TIFF' then
  pages = {}
  for i, file in ipairs(files) do
    pages[i] = FromTIFF(file)
    if pages[i] == nil then ok = false break end
  end
  path = base .. '1.tif'
  ok = ok and #pages > 0 and ToTIFF(pages, path)
  pages = nil
  if ok then print('SavePage: "' .. path .. '"') end
else
  for i, file in ipairs(files) do
    img = FromTIFF(file)
    path = base .. i .. ext
    if img == nil or not writePage(img, path) then ok = false break end
    img = nil
    print('SavePage: "' .. path .. '"')
  end
end
if ok then print('SaveEnd:OK') else print('SaveEnd:FAIL') end
