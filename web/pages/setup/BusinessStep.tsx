import { useRef, useState } from "react";
import { Field } from "./Field";
import { readRut, RUT_TEXTS } from "./rutReader";
import type { RutFields } from "./rutFields";
import type { SetupDraft } from "./setupDraft";

interface Props {
  draft: SetupDraft;
  onChange: (patch: Partial<SetupDraft>) => void;
}

type ReadState = { kind: "idle" } | { kind: "busy"; status: string } | { kind: "done"; fileName: string } | { kind: "failed"; message: string };

/** The draft after a RUT was read: the identity as extracted, the name and phone only where the RUT has them. */
export function draftWithRut(draft: SetupDraft, rut: RutFields): Partial<SetupDraft> {
  return {
    address: rut.address,
    businessEmail: rut.businessEmail,
    city: rut.city,
    department: rut.department,
    economicActivityCode: rut.economicActivityCode,
    identificationType: rut.identificationType,
    legalName: rut.legalName,
    nit: rut.nit,
    taxResponsibilities: rut.taxResponsibilities,
    taxpayerType: rut.taxpayerType,
    verificationDigit: rut.verificationDigit,
    businessName: rut.tradeName || draft.businessName || rut.legalName,
    phone: rut.phone || draft.phone,
  };
}

function RutReader({ draft, onChange }: Props) {
  const input = useRef<HTMLInputElement>(null);
  const [state, setState] = useState<ReadState>({ kind: "idle" });
  const [hasFile, setHasFile] = useState(false);
  const busy = state.kind === "busy";

  async function read(file: File | undefined) {
    if (!file || busy) return;
    setHasFile(true);
    setState({ kind: "busy", status: RUT_TEXTS.preparing });
    try {
      const rut = await readRut(file, (status) => setState({ kind: "busy", status }));
      onChange(draftWithRut(draft, rut));
      setState({ kind: "done", fileName: file.name });
    } catch (failure) {
      setState({ kind: "failed", message: failure instanceof Error && failure.message ? failure.message : RUT_TEXTS.failed });
    }
  }

  return (
    <section
      className="setup-rut"
      aria-label="¿Tienes tu RUT?"
      onDragOver={(e) => e.preventDefault()}
      onDrop={(e) => {
        e.preventDefault();
        void read(e.dataTransfer.files[0]);
      }}
    >
      <h3>¿Tienes tu RUT?</h3>
      <p>Quarvelia puede completar estos datos por ti.</p>
      <p className="setup-rut__privacy">Se procesa en este navegador · no guardamos el archivo</p>
      <div className="setup-rut__drop">
        <span>O simplemente suelta tu RUT aquí</span>
        <small>PDF, JPG o PNG · máximo 8 MB</small>
        <button type="button" className="setup-secondary" disabled={busy} onClick={() => input.current?.click()}>
          {busy ? "Leyendo…" : hasFile ? "Cambiar archivo" : "Elegir archivo"}
        </button>
        <input
          ref={input}
          type="file"
          hidden
          aria-label="Seleccionar archivo RUT"
          accept="application/pdf,image/jpeg,image/png,image/webp"
          onChange={(e) => {
            void read(e.target.files?.[0]);
            e.target.value = "";
          }}
        />
      </div>
      <div role="status" className="setup-rut__status">
        {state.kind === "busy" && state.status}
        {state.kind === "done" && (
          <>
            ✓ ¡Listo! Revisa los datos antes de continuar. <span className="setup-rut__file">{state.fileName}</span>
          </>
        )}
      </div>
      {state.kind === "failed" && (
        <p role="alert" className="setup-rut__error">
          <span aria-hidden="true">!</span> {state.message}
        </p>
      )}
    </section>
  );
}

export function BusinessStep({ draft, onChange }: Props) {
  const text = (key: keyof SetupDraft) => ({
    id: `setup-${key}`,
    value: draft[key] as string,
    onChange: (e: { target: { value: string } }) => onChange({ [key]: e.target.value }),
  });
  return (
    <div className="setup-step-body">
      <RutReader draft={draft} onChange={onChange} />
      <p className="setup-divider">o completa los datos manualmente</p>
      <div className="setup-grid">
        <Field id="setup-businessName" label="Nombre de tu negocio *" help="Así lo verás dentro de Quarvel POS.">
          <input {...text("businessName")} autoFocus placeholder="Ej. Tienda La Esquina" />
        </Field>
        <Field id="setup-legalName" label="Nombre o razón social del RUT *">
          <input {...text("legalName")} placeholder="Como aparece exactamente en el RUT" />
        </Field>
        <Field id="setup-taxpayerType" label="Tipo de contribuyente">
          <input {...text("taxpayerType")} placeholder="Ej. Persona natural" />
        </Field>
        <Field id="setup-identificationType" label="Tipo de documento">
          <input {...text("identificationType")} placeholder="Ej. Cédula de ciudadanía" />
        </Field>
        <Field id="setup-nit" label="NIT o cédula del negocio *">
          <input {...text("nit")} minLength={3} maxLength={40} placeholder="Ej. 901234567" />
        </Field>
        <Field id="setup-verificationDigit" label="Dígito de verificación">
          <input
            id="setup-verificationDigit"
            inputMode="numeric"
            maxLength={1}
            placeholder="DV"
            value={draft.verificationDigit}
            onChange={(e) => onChange({ verificationDigit: e.target.value.replace(/\D/g, "").slice(0, 1) })}
          />
        </Field>
        <Field id="setup-department" label="Departamento *">
          <input {...text("department")} placeholder="Ej. Antioquia" />
        </Field>
        <Field id="setup-city" label="Ciudad *">
          <input {...text("city")} placeholder="Ej. Medellín" />
        </Field>
        <Field id="setup-address" label="Dirección principal *">
          <input {...text("address")} placeholder="Como aparece en el RUT" />
        </Field>
        <Field id="setup-businessEmail" label="Correo del negocio *">
          <input {...text("businessEmail")} type="email" placeholder="hola@tunegocio.co" />
        </Field>
        <Field id="setup-phone" label="Celular o teléfono">
          <input {...text("phone")} type="tel" inputMode="tel" placeholder="300 000 0000" />
        </Field>
        <Field id="setup-economicActivityCode" label="Actividad económica principal">
          <input {...text("economicActivityCode")} inputMode="numeric" maxLength={20} placeholder="Código CIIU" />
        </Field>
        <Field id="setup-taxResponsibilities" label="Responsabilidades tributarias">
          <input {...text("taxResponsibilities")} maxLength={300} placeholder="Ej. 05 · 49 · 52" />
        </Field>
      </div>
      <p className="setup-note">Tu revisión manda. Quarvelia propone los datos; tú los confirmas antes de crear el tenant.</p>
    </div>
  );
}
