import { useEffect, useRef, useState } from "react";
import { errorMessage } from "../../../core/api";
import {
  RESOLUTION_STATUS_LABELS,
  isComplete,
  listResolutionDocuments,
  readResolutionDocument,
  sizeText,
  uploadResolutionDocument,
  type ResolutionDocument,
} from "./resolutionDocuments";

type Load = { state: "loading" } | { state: "ready"; documents: ResolutionDocument[] } | { state: "failed" };

export function ResolutionDocuments({ tenantId, canManage }: { tenantId: string; canManage: boolean }) {
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const live = useRef(0);
  // Ends a reading still running when the manager is left (another tenant,
  // another section): its result would be dropped anyway.
  const leaving = useRef(new AbortController());

  useEffect(() => {
    const mine = ++live.current;
    const controller = new AbortController();
    leaving.current = controller;
    listResolutionDocuments(tenantId).then(
      (documents) => live.current === mine && setLoad({ state: "ready", documents }),
      () => live.current === mine && setLoad({ state: "failed" }),
    );
    return () => {
      live.current += 1;
      controller.abort();
    };
  }, [tenantId]);

  const documents = load.state === "ready" ? load.documents : [];
  const replace = (document: ResolutionDocument) =>
    setLoad({ state: "ready", documents: [document, ...documents.filter((d) => d.id !== document.id)] });

  const upload = async (file: File | undefined) => {
    if (!file || busy) return;
    setBusy(true);
    setMessage("");
    const mine = live.current;
    try {
      const { document } = await uploadResolutionDocument(tenantId, file, leaving.current.signal);
      if (live.current !== mine) return;
      replace(document);
      setMessage(
        isComplete(document)
          ? "Resolución guardada. Quarvel leyó los datos para autocompletar la numeración."
          : "Resolución guardada. Usa “Leer datos” para preparar la numeración.",
      );
    } catch (failure) {
      if (live.current === mine) setMessage(errorMessage(failure, "No pudimos subir la resolución. Intenta nuevamente."));
    } finally {
      if (live.current === mine) setBusy(false);
    }
  };

  const read = async (document: ResolutionDocument) => {
    setBusy(true);
    setMessage("");
    const mine = live.current;
    try {
      const updated = await readResolutionDocument(tenantId, document, leaving.current.signal);
      if (live.current !== mine) return;
      setLoad({ state: "ready", documents: documents.map((d) => (d.id === updated.id ? updated : d)) });
      setMessage(
        isComplete(updated)
          ? "Datos leídos. Ve a Numeración para revisarlos y definir la primera factura."
          : "Leímos una parte. Completa lo faltante manualmente en Numeración.",
      );
    } catch (failure) {
      if (live.current === mine) setMessage(errorMessage(failure, "No pudimos leer la resolución."));
    } finally {
      if (live.current === mine) setBusy(false);
    }
  };

  return (
    <div className="dian-documents">
      <h5>B. Carga la resolución o soporte entregado por DIAN</h5>
      <p>Este documento no es el certificado de firma. Puedes guardar varias resoluciones por tenant, por ejemplo una por prefijo, sede o vigencia.</p>
      <label className="dian-dropzone">
        <span>{busy ? "Subiendo resolución…" : "Arrastra aquí la resolución o documento DIAN"}</span>
        <span>o haz clic para buscarlo · PDF, imagen o XML · máximo 20 MB</span>
        <input
          type="file"
          aria-label="Cargar resolución DIAN"
          accept=".pdf,.jpg,.jpeg,.png,.webp,.tif,.tiff,.xml"
          disabled={!canManage || busy}
          onChange={(e) => {
            void upload(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
      </label>
      {message ? <p role="status">{message}</p> : null}
      <h6>Resoluciones guardadas</h6>
      {load.state === "loading" ? <p>Consultando resoluciones…</p> : null}
      {load.state === "failed" ? <p>No pudimos consultar las resoluciones guardadas.</p> : null}
      {load.state === "ready" && documents.length === 0 ? <p>Aún no hay resoluciones guardadas para este tenant.</p> : null}
      {documents.length > 0 ? (
        <ul aria-label="Resoluciones guardadas">
          {documents.map((d) => (
            <li key={d.id}>
              <strong>{d.fileName}</strong>{" "}
              <span>
                {sizeText(d.fileSizeBytes)} · {d.createdAt ? new Date(d.createdAt).toLocaleDateString("es-CO", { dateStyle: "medium", timeZone: "America/Bogota" }) : ""}
              </span>{" "}
              {isComplete(d) ? (
                <span>{`${d.prefix} · Resolución ${d.authorizationNumber} · ${d.rangeFrom}–${d.rangeTo}`}</span>
              ) : (
                <button type="button" disabled={!canManage || busy} onClick={() => void read(d)}>
                  Leer datos para numeración
                </button>
              )}{" "}
              <span>{RESOLUTION_STATUS_LABELS[d.resolutionStatus] ?? d.resolutionStatus}</span>
            </li>
          ))}
        </ul>
      ) : null}
      <p>Archivo privado por tenant · máximo 20 MB por archivo · no reemplaza otras resoluciones.</p>
      <p className="dian-note">
        <strong>Quarvel propone; tú confirmas</strong> Si el archivo es legible, Quarvel completa número, prefijo, rango y vigencia. Siempre debes revisar esos datos
        y definir el siguiente consecutivo antes de emitir.
      </p>
    </div>
  );
}
